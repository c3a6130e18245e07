/*
 * Announces a document's name, host and port in a UDP datagram sent each time a timer fires. The
 * constructor settles the destination from the environment and starts the timer only if announcing
 * stays enabled, so the first datagram leaves one period (3000 ms) after construction.
 */
#include "QtVaneIpBroadcaster.h"

#include <QHostInfo>
#include <QTimer>
#include <QUdpSocket>

#include "NorvaneWire.h"
#include "RunnerLog.h"

namespace NV {

QtVaneIpBroadcaster::QtVaneIpBroadcaster(QObject *parent, const QString &_name, int _port)
    : QObject(parent), name(_name), hostName(QHostInfo::localHostName()), port(_port),
      socket(new QUdpSocket(this)), timer(new QTimer(this)), destination(QHostAddress::Broadcast),
      enabled(true) {
   // Unset or blank keeps the broadcast address. The match is exact after trimming: "OFF" is tried
   // as an address, fails, and is logged before it disables announcing too.
   const QByteArray setting = qgetenv("NORVANE_ANNOUNCE_ADDRESS").trimmed();
   if (setting == "off") {
      enabled = false;
   } else if (!setting.isEmpty() && !destination.setAddress(QString::fromLatin1(setting))) {
      logLines("NORVANE_ANNOUNCE_ADDRESS is not an address: " + setting.toStdString() + "; announcing nothing");
      enabled = false;
   }
   if (!enabled) return;
   connect(timer, &QTimer::timeout, this, &QtVaneIpBroadcaster::broadcastDatagram);
   timer->start(periodMs);
}

QByteArray QtVaneIpBroadcaster::datagram(const QString &name, const QString &hostName, int port) {
   const char separator = wire::announcementSeparator;
   return QByteArray(wire::announcementTag) + separator + name.toLatin1() + separator + hostName.toLatin1() +
          separator + QByteArray::number(port);
}

void QtVaneIpBroadcaster::broadcastDatagram() {
   // A failed send is not reported: the next period sends again.
   socket->writeDatagram(datagram(name, hostName, port), destination, wire::announcementPort);
   // Each send starts from a closed socket, so no local port stays bound between periods.
   socket->close();
}

}  // namespace NV
