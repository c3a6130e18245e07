#ifndef NV_TCP_NODE_H
#define NV_TCP_NODE_H

// What the TCP nodes share: their parameters, a client socket that connects
// on demand and a server that follows the newest connection. Everything runs
// on the document's thread with bounded waits and no event loop, but for the
// lookup of a host name, which has a thread of its own.

#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <string>

#include "BufferedNode.h"
#include "host_connect.h"

namespace NV {

QString textParameter(const ParameterSet &params, const std::string &name);
// PORT, refused outside 0 to 65535.
quint16 portParameter(Node &node, const ParameterSet &params);

// Connects to HOSTNAME:PORT, write-only, waiting up to WAITFORCONNECTED ms
// (less once a stop is requested), the lookup of a host name included.
class TcpClient {
   std::string who;
   QString host;
   quint16 port;
   int waitMs;
   HostLookup lookup;
   QTcpSocket socket;

 public:
   TcpClient(Node &node, const ParameterSet &params, std::string who);
   // Connects unless connected, saying how it went on standard output.
   bool connected();
   // What earlier writes may leave unsent before the peer counts as not
   // keeping up.
   static constexpr qint64 maxUnsentBytes = 1 << 20;
   // How long one write waits for its bytes to leave: a peer that does not
   // keep up costs the document's thread no more than this.
   static constexpr int writeWaitMs = 10;

   // Writes n bytes and waits up to writeWaitMs for them to leave; the bytes
   // written, or -1 after dropping the connection, when the write fails or
   // earlier ones left more than maxUnsentBytes unsent. The next write then
   // connects again.
   qint64 write(const char *bytes, qint64 n);
   // Drops the connection, so that the next frame starts a fresh stream.
   void drop() { socket.abort(); }
};

// Listens on HOSTADDRESS:PORT and reads from the newest connection; older
// ones are closed as soon as a newer one arrives.
class TcpListener {
   std::string who;
   QHostAddress address;
   quint16 port;
   int readBufferLimit;
   QTcpServer server;
   QTcpSocket *current = nullptr;

   bool listen();

 public:
   // A readBufferLimit of 0 leaves the sockets' read buffers unbounded.
   TcpListener(Node &node, const ParameterSet &params, std::string who, int readBufferLimit);
   // Listening already, or a new attempt succeeded.
   bool listening() { return server.isListening() || listen(); }
   // Takes the connections that arrived within 1 ms; true when the current
   // one changed.
   bool acceptNewest();
   // The current connection when it has data, waiting up to ms for some.
   QTcpSocket *withData(int ms);
};

// A node that sends its input, a T, every frame; BOOLWRITE says whether it
// went out whole.
template <class T>
class TcpSender : public BufferedNode {
   int inputID;
   int outputID;

 protected:
   TcpClient client;

   virtual bool send(const T &value) = 0;

 public:
   TcpSender(std::string nodeName, const ParameterSet &params, const std::string &input, const std::string &who)
       : BufferedNode(std::move(nodeName), params),
         inputID(addInput(input)),
         outputID(addOutput("BOOLWRITE")),
         client(*this, params, who) {}

   void calculate(int, int count, Buffer &out) override {
      const RCPtr<T> value = getInput(inputID, count);
      out[count] = ObjectRef(NetCType<bool>::alloc(send(*value)));
   }
};

}  // namespace NV

#endif
