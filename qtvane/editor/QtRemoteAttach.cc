/*
 * Connects to a remote runner, asks for its document and passes on the whole text by signal. The
 * constructor starts the connection, connected sends the request, and readyRead feeds the bytes to
 * a DocumentDownload until it is done or refused. One single-shot timer guards whichever step is
 * under way, and timedOut tells from the up flag and the download's state what failed. A connected
 * transfer that is given up ends in drop.
 */
#include "QtRemoteAttach.h"

#include <QTcpSocket>
#include <QTimer>

#include "NorvaneWire.h"

namespace NV {

namespace {
// Both limits are shared by all attaches; a new value counts from the next time it is read.
int remoteWaitMs = 3000;
// Time enough for the largest document over a slow link.
int downloadLimitMs = 60000;
}  // namespace

void QtRemoteAttach::setRemoteWait(int ms) { remoteWaitMs = ms; }
void QtRemoteAttach::setDownloadLimit(int ms) { downloadLimitMs = ms; }

QtRemoteAttach::QtRemoteAttach(QObject *parent, QString remoteHost, int remotePort)
    : QObject(parent), host(std::move(remoteHost)), port(remotePort), socket(new QTcpSocket(this)),
      timer(new QTimer(this)) {
   timer->setSingleShot(true);
   connect(timer, &QTimer::timeout, this, &QtRemoteAttach::timedOut);
   connect(socket, &QTcpSocket::connected, this, &QtRemoteAttach::connected);
   connect(socket, &QTcpSocket::errorOccurred, this, [this] {
      // An error before the connection is up ends the wait early; the timer check keeps the
      // failure from being reported twice. Once up, a loss is reported through disconnected
      // instead.
      if (!up && timer->isActive()) {
         timer->stop();
         timedOut();
      }
   });
   socket->connectToHost(host, static_cast<quint16>(port));
   timer->start(remoteWaitMs);
}

QtRemoteAttach::~QtRemoteAttach() {
   // Closing the connection is no loss to report.
   socket->disconnect(this);
}

void QtRemoteAttach::connected() {
   up = true;
   // Hooked up only now, so a failed attempt does not also report a lost connection.
   connect(socket, &QTcpSocket::disconnected, this,
           [this] { emit message(tr("Connection lost with the host : %1:%2").arg(host).arg(port)); });
   connect(socket, &QTcpSocket::readyRead, this, &QtRemoteAttach::readyRead);
   emit message(tr("Connected on %1:%2.").arg(host).arg(port));
   socket->write(wire::whichRequest);
   downloadEnd.setRemainingTime(downloadLimitMs);
   timer->start(remoteWaitMs);
}

void QtRemoteAttach::readyRead() {
   if (download.state() == DocumentDownload::Done) {
      drop(tr("Host %1:%2 sent more than its document; the connection is closed.").arg(host).arg(port));
      return;
   }
   // Only what the reply still lacks is taken, so that nothing beyond it
   // is ever kept.
   while (download.state() == DocumentDownload::Waiting && socket->bytesAvailable() > 0)
      download.feed(socket->read(download.wanted()));
   switch (download.state()) {
      case DocumentDownload::Waiting:
         // Each arrival renews the step's wait, but not past the end of the download: with 1200 ms
         // left the timer gets 1200, not 3000; with none left, 0.
         timer->start(static_cast<int>(std::min<qint64>(remoteWaitMs, downloadEnd.remainingTime())));
         break;
      case DocumentDownload::BadLength:
         drop(tr("Refused the document from host %1:%2: invalid length %3.")
                  .arg(host)
                  .arg(port)
                  .arg(download.length()));
         break;
      case DocumentDownload::Done:
         timer->stop();
         emit documentReceived(download.text());
         // Bytes that came with the reply are cut off like later ones.
         if (socket->bytesAvailable() > 0) readyRead();
         break;
   }
}

void QtRemoteAttach::timedOut() {
   if (!up) {
      socket->abort();
      emit message(tr("Can't connect to host : %1:%2").arg(host).arg(port));
      return;
   }
   // A stalled or trickling transfer is given up; what came is dropped.
   if (download.state() != DocumentDownload::Waiting) return;
   if (downloadEnd.hasExpired())
      drop(tr("The document from host %1:%2 did not arrive within %3 s; the connection is closed.")
               .arg(host)
               .arg(port)
               .arg(downloadLimitMs / 1000.0));
   else
      drop(tr("No document received from host : %1:%2").arg(host).arg(port));
}

void QtRemoteAttach::drop(const QString &text) {
   timer->stop();
   // Without this, abort would emit disconnected and the loss would be reported as well.
   socket->disconnect(this);
   socket->abort();
   emit message(text);
}

}  // namespace NV
