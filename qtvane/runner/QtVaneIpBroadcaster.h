#ifndef QTVANE_IP_BROADCASTER_H
#define QTVANE_IP_BROADCASTER_H

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QTimer;
class QUdpSocket;

namespace NV {

// Announces a running document on the local network every 3 s, so that an
// editor can find it. NORVANE_ANNOUNCE_ADDRESS replaces the broadcast address;
// "off" silences the announcer.
class QtVaneIpBroadcaster : public QObject {
   Q_OBJECT

 public:
   static constexpr int periodMs = 3000;

   QtVaneIpBroadcaster(QObject *parent, const QString &name, int port);

   // "QtVane|<name>|<host>|<port>", names in Latin-1.
   static QByteArray datagram(const QString &name, const QString &hostName, int port);

   bool isEnabled() const { return enabled; }
   const QHostAddress &getDestination() const { return destination; }

 public slots:
   void broadcastDatagram();

 private:
   QString name;
   QString hostName;
   int port;
   QUdpSocket *socket;
   QTimer *timer;
   QHostAddress destination;
   bool enabled;
};

}  // namespace NV

#endif
