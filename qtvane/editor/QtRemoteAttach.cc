#include "QtRemoteAttach.h"

#include <QTcpSocket>
#include <QTimer>

#include "NorvaneWire.h"

namespace NV {

namespace {
int remoteWaitMs = 3000;
}  // namespace

void QtRemoteAttach::setRemoteWait(int ms) { remoteWaitMs = ms; }

QtRemoteAttach::QtRemoteAttach(QObject *parent, QString remoteHost, int remotePort)
    : QObject(parent), host(std::move(remoteHost)), port(remotePort), socket(new QTcpSocket(this)),
      timer(new QTimer(this)) {
   timer->setSingleShot(true);
   connect(timer, &QTimer::timeout, this, &QtRemoteAttach::timedOut);
   connect(socket, &QTcpSocket::connected, this, &QtRemoteAttach::connected);
   connect(socket, &QTcpSocket::errorOccurred, this, [this] {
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
   connect(socket, &QTcpSocket::disconnected, this,
           [this] { emit message(tr("Connection lost with the host : %1:%2").arg(host).arg(port)); });
   connect(socket, &QTcpSocket::readyRead, this, &QtRemoteAttach::readyRead);
   emit message(tr("Connected on %1:%2.").arg(host).arg(port));
   socket->write(wire::whichRequest);
   timer->start(remoteWaitMs);
}

void QtRemoteAttach::readyRead() {
   if (download.state() != DocumentDownload::Waiting) return;
   switch (download.feed(socket->readAll())) {
      case DocumentDownload::Waiting: timer->start(remoteWaitMs); break;
      case DocumentDownload::BadLength:
         timer->stop();
         emit message(tr("Refused the document from host %1:%2: invalid length %3.")
                          .arg(host)
                          .arg(port)
                          .arg(download.length()));
         break;
      case DocumentDownload::Done:
         timer->stop();
         emit documentReceived(download.text());
         break;
   }
}

void QtRemoteAttach::timedOut() {
   if (!up) {
      socket->abort();
      emit message(tr("Can't connect to host : %1:%2").arg(host).arg(port));
      return;
   }
   // A stalled transfer is given up; what came is dropped.
   if (download.state() == DocumentDownload::Waiting) {
      disconnect(socket, &QTcpSocket::readyRead, this, &QtRemoteAttach::readyRead);
      emit message(tr("No document received from host : %1:%2").arg(host).arg(port));
   }
}

}  // namespace NV
