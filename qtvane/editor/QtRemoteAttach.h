#ifndef NV_QT_REMOTE_ATTACH_H
#define NV_QT_REMOTE_ATTACH_H

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include "ProcessTools.h"

class QTcpSocket;
class QTimer;

namespace NV {

// Attaches to a runner elsewhere and downloads the document it runs. Each
// step waits asynchronously, at most the remote wait; the whole download at
// most the download limit. Once the document is in, the connection only
// tells of the runner's end: a peer that sends more is cut off.
class QtRemoteAttach : public QObject {
   Q_OBJECT

 public:
   QtRemoteAttach(QObject *parent, QString host, int port);
   ~QtRemoteAttach() override;

   static void setRemoteWait(int ms);
   static void setDownloadLimit(int ms);

 signals:
   // A line about the connection or the download.
   void message(const QString &text);
   // The whole document text has arrived.
   void documentReceived(const QByteArray &text);

 private:
   void connected();
   void readyRead();
   void timedOut();
   // Closes the connection without reporting it lost, after this line.
   void drop(const QString &text);

   QString host;
   int port;
   QTcpSocket *socket;
   QTimer *timer;
   QDeadlineTimer downloadEnd;
   bool up = false;
   DocumentDownload download;
};

}  // namespace NV

#endif
