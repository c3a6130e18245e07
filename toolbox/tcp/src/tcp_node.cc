/*
 * Holds the connection handling behind the sending and listening nodes. TcpClient connects lazily:
 * a sender calls connected() each frame and then write(), and a failed write drops the connection
 * so that the next connected() builds a new one. TcpListener tries to listen on construction; a
 * node then calls listening(), acceptNewest() and withData() in that order each frame.
 */
#include "tcp_node.h"

#include <unistd.h>

#include <iostream>

#include "UserException.h"
#include "node_parameters.h"

namespace NV {

QString textParameter(const ParameterSet &params, const std::string &name) {
   return QString::fromStdString(object_cast<String>(params.get(name)));
}

quint16 portParameter(Node &node, const ParameterSet &params) {
   // The bounds make the narrowing to 16 bits lossless.
   return static_cast<quint16>(boundedParameter(node, params, "PORT", 0, 65535));
}

TcpClient::TcpClient(Node &node, const ParameterSet &params, std::string _who)
    : who(std::move(_who)),
      host(textParameter(params, "HOSTNAME")),
      port(portParameter(node, params)),
      waitMs(dereference_cast<int>(params.get("WAITFORCONNECTED"))) {}

bool TcpClient::connected() {
   if (socket.state() == QAbstractSocket::ConnectedState) return true;
   // Clears whatever an earlier connection left, so the socket can adopt a new descriptor.
   socket.abort();
   std::string error;
   // A negative wait means no deadline; a stop request can still end it.
   const auto deadline = waitMs < 0 ? HostLookup::Clock::time_point::max()
                                    : HostLookup::Clock::now() + std::chrono::milliseconds(waitMs);
   const int fd = connectWithin(lookup, host.toStdString(), port, deadline, [] { return userStopRequest().load(); },
                                error);
   if (fd >= 0) {
      // On success the socket owns fd; on failure it is still this function's to close.
      if (socket.setSocketDescriptor(fd, QAbstractSocket::ConnectedState, QIODevice::WriteOnly)) {
         std::cout << who << " -> Connect" << std::endl;
         return true;
      }
      error = socket.errorString().toStdString();
      ::close(fd);
   }
   std::cout << who << " -> Error of connection : " << error << std::endl;
   return false;
}

qint64 TcpClient::write(const char *bytes, qint64 n) {
   // Checked before queueing, so the backlog can pass the limit by at most one write.
   if (socket.bytesToWrite() <= maxUnsentBytes) {
      const qint64 written = socket.write(bytes, n);
      // The wait succeeds once some bytes leave, not necessarily all n; the rest stay queued for
      // later. With n of 0 and nothing queued it fails, which would drop the connection.
      if (written >= 0 && socket.waitForBytesWritten(writeWaitMs)) return written;
   }
   // A peer that does not keep up would leave every later frame queued here.
   // Part of a message may have gone out: only a new connection puts the
   // peer back at the start of one.
   drop();
   return -1;
}

TcpListener::TcpListener(Node &node, const ParameterSet &params, std::string _who, int limit)
    : who(std::move(_who)),
      address(textParameter(params, "HOSTADDRESS")),
      port(portParameter(node, params)),
      readBufferLimit(limit) {
   // A failure here is only printed; listening() tries again.
   listen();
}

bool TcpListener::listen() {
   if (server.listen(address, port)) {
      std::cout << who << " -> OK to listen" << std::endl;
      return true;
   }
   std::cout << who << " -> ERROR to listen: " << server.errorString().toStdString() << std::endl;
   return false;
}

bool TcpListener::acceptNewest() {
   if (!server.waitForNewConnection(1)) return false;
   // Drains the whole queue, so the last connection wins. Deleting the previous socket discards
   // its unread bytes and invalidates a pointer withData() returned earlier.
   while (QTcpSocket *next = server.nextPendingConnection()) {
      std::cout << who << " -> Accept new connection" << std::endl;
      delete current;
      current = next;
      if (readBufferLimit > 0) current->setReadBufferSize(readBufferLimit);
   }
   return true;
}

QTcpSocket *TcpListener::withData(int ms) {
   // Buffered bytes are checked first, because waiting reports only new arrivals and could time
   // out with data already at hand.
   if (current && (current->bytesAvailable() > 0 || current->waitForReadyRead(ms))) return current;
   return nullptr;
}

}  // namespace NV
