#ifndef NV_QT_PROBE_H
#define NV_QT_PROBE_H

#include <QAbstractSocket>
#include <QByteArray>
#include <QMainWindow>
#include <QString>

class QTcpSocket;

namespace NV {

// A window showing what passes on one link of a running document: a client
// of that document's probe server for exactly that link. Subclasses build the
// window and treat the bytes; this class speaks the protocol.
class QtProbe : public QMainWindow {
   Q_OBJECT

 public:
   QtProbe(QWidget *parent, const QString &host, const int &port, const int &linkId);
   ~QtProbe() override;

   // Builds the window and starts connecting, without waiting. Called once,
   // right after construction and before the window is shown.
   virtual void init();
   // Withdraws from the link when connected, then closes the connection.
   virtual void stop();

   int getLinkId() const { return linkId; }
   // The folder the probed document runs in, where it writes its files;
   // empty when unknown. Set before init.
   void setRunFolder(const QString &folder) { runFolder = folder; }
   const QString &getRunFolder() const { return runFolder; }
   QTcpSocket *getSocket() const { return socket; }

 public slots:
   virtual void connected();
   virtual void error(QAbstractSocket::SocketError socketError);
   // One read of everything available; nothing frames the stream.
   void readyRead();

 protected:
   virtual void dataReceived(const QByteArray &data) = 0;
   virtual void setupUi() = 0;

   QTcpSocket *socket = nullptr;
   int linkId;
   QString host;
   int port;
   QString runFolder;

 private:
   void stopConnection();
};

// The request lines of the probe protocol, as sent.
QByteArray probeConnectLine(int linkId);
QByteArray probeDisconnectLine(int linkId);

}  // namespace NV

#endif
