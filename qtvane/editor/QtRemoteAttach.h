#ifndef NV_QT_REMOTE_ATTACH_H
#define NV_QT_REMOTE_ATTACH_H

#include <QByteArray>
#include <QObject>
#include <QString>

#include "ProcessTools.h"

class QTcpSocket;
class QTimer;

namespace NV {

// Attaches to a runner elsewhere and downloads the document it runs. Each
// step waits asynchronously, at most the remote wait.
class QtRemoteAttach : public QObject {
   Q_OBJECT

 public:
   QtRemoteAttach(QObject *parent, QString host, int port);
   ~QtRemoteAttach() override;

   static void setRemoteWait(int ms);

 signals:
   // A line about the connection or the download.
   void message(const QString &text);
   // The whole document text has arrived.
   void documentReceived(const QByteArray &text);

 private:
   void connected();
   void readyRead();
   void timedOut();

   QString host;
   int port;
   QTcpSocket *socket;
   QTimer *timer;
   bool up = false;
   DocumentDownload download;
};

}  // namespace NV

#endif
