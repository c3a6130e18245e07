/*
 * Accepts probe connections for one document and gives each a client thread. A client's run() ends
 * by posting a ClientEvent, and event() then joins and deletes the client, so a thread never
 * deletes itself. Connections over the limit are answered without a thread.
 */
#include "NorvaneTCPServer.h"

#include <unistd.h>

#include <QTcpSocket>

#include "NorvaneTCPServerClient.h"
#include "NorvaneWire.h"
#include "QtProbeManager.h"
#include "QtRunContext.h"
#include "QtVaneIpBroadcaster.h"
#include "RunnerLog.h"
#include "UIDocument.h"

namespace NV {

NorvaneTCPServer::NorvaneTCPServer(QtProbeManager *manager, unsigned int port)
    : QTcpServer(manager), probeManager(manager) {
   setMaxPendingConnections(100);
   // The range is tested first because the cast would wrap: 65537 would become port 1.
   if (port > 65535 || !listen(QHostAddress::AnyIPv4, static_cast<quint16>(port)))
      listen(QHostAddress::AnyIPv4, 0);
   logLines(wire::runnerPortLine + std::to_string(serverPort()));
   UIDocument *document = manager->getContext()->getDocument();
   QString name = document ? QString::fromStdString(document->getName()) : QString("untitled");
   broadcaster = new QtVaneIpBroadcaster(this, name, serverPort());
}

NorvaneTCPServer::~NorvaneTCPServer() {
   // Cleared before the loop: run() skips its event loop once it is false, and finalFlush() stops
   // granting slow readers extra time.
   isRunning = false;
   for (NorvaneTCPServerClient *client : clients) {
      client->quit();  // wakes a client that waits for data
      client->wait();
      delete client;
   }
   clients.clear();
}

void NorvaneTCPServer::incomingConnection(qintptr socketDescriptor) {
   // A finished client counts until its ClientEvent has been handled.
   if (clients.size() >= maxClients) {
      refuse(socketDescriptor);
      return;
   }
   NorvaneTCPServerClient *client = new NorvaneTCPServerClient(socketDescriptor, this);
   clients.append(client);
   client->start(QThread::InheritPriority);
}

// Tells the client why in one line, which the socket sends on its own before
// it closes.
void NorvaneTCPServer::refuse(qintptr socketDescriptor) {
   auto *socket = new QTcpSocket(this);
   // On failure the socket has not taken over the descriptor, so it must be closed by hand.
   if (!socket->setSocketDescriptor(socketDescriptor)) {
      delete socket;
      ::close(static_cast<int>(socketDescriptor));
      return;
   }
   connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
   socket->write(QByteArray("busy: this document serves at most ") + QByteArray::number(maxClients) +
                 " probe clients at once\n");
   socket->disconnectFromHost();
}

bool NorvaneTCPServer::event(QEvent *e) {
   if (e->type() != ClientEvent::type) return QTcpServer::event(e);
   NorvaneTCPServerClient *client = static_cast<ClientEvent *>(e)->getClient();
   if (clients.removeAll(client) > 0) {
      // The event is posted from inside run(), so the thread may still be finishing when it
      // arrives.
      client->wait();
      delete client;
   }
   return true;
}

}  // namespace NV
