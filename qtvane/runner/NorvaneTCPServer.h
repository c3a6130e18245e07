#ifndef NV_NORVANE_TCP_SERVER_H
#define NV_NORVANE_TCP_SERVER_H

#include <QEvent>
#include <QList>
#include <QTcpServer>
#include <atomic>

namespace NV {

class QtProbeManager;
class QtVaneIpBroadcaster;
class NorvaneTCPServerClient;

// Asks the server, from a client's thread, to remove a finished client.
class ClientEvent : public QEvent {
 public:
   static constexpr QEvent::Type type = QEvent::User;
   explicit ClientEvent(NorvaneTCPServerClient *_client) : QEvent(type), client(_client) {}
   NorvaneTCPServerClient *getClient() const { return client; }

 private:
   NorvaneTCPServerClient *client;
};

// The probe server of one document: every IPv4 address, the document's port
// or, when that is taken or 0, one the system chooses. One thread per client,
// for at most maxClients at once; a client over that is told so and closed.
class NorvaneTCPServer : public QTcpServer {
   Q_OBJECT

 public:
   static constexpr qsizetype maxClients = 64;

   NorvaneTCPServer(QtProbeManager *manager, unsigned int port);
   ~NorvaneTCPServer() override;

   QtProbeManager *getProbeManager() { return probeManager; }
   bool running() const { return isRunning.load(); }
   QtVaneIpBroadcaster *getBroadcaster() { return broadcaster; }

   bool event(QEvent *e) override;

 protected:
   void incomingConnection(qintptr socketDescriptor) override;

 private:
   void refuse(qintptr socketDescriptor);

   QtProbeManager *probeManager;
   std::atomic<bool> isRunning{true};
   QList<NorvaneTCPServerClient *> clients;
   QtVaneIpBroadcaster *broadcaster;
};

}  // namespace NV

#endif
