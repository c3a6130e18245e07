#include "tcp_node.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "UserException.h"
#include "node_parameters.h"

namespace NV {

namespace {

// How soon a stop request ends the wait for a connection.
constexpr int stopSliceMs = 50;

// Waits for a non-blocking connect on fd in slices, until it is made or
// fails, the deadline passes or a stop is requested: 0 or the errno.
int handshake(int fd, const QDeadlineTimer &deadline) {
   for (;;) {
      if (userStopRequest()) return ECANCELED;
      if (deadline.hasExpired()) return ETIMEDOUT;
      const qint64 left = deadline.remainingTime();
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, left < 0 ? stopSliceMs : static_cast<int>(std::min<qint64>(left, stopSliceMs))) <= 0)
         continue;
      int error = 0;
      socklen_t size = sizeof error;
      return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
   }
}

// A descriptor connected to host:port within waitMs (a negative one waits as
// long as it takes), or -1 with the reason in error. Qt's own wait cannot be
// cut short by a stop request; this one can. A host name is looked up first,
// and that cannot.
int connectWithin(const QString &host, quint16 port, int waitMs, std::string &error) {
   const QDeadlineTimer deadline(waitMs);
   addrinfo hints{};
   hints.ai_family = AF_UNSPEC;
   hints.ai_socktype = SOCK_STREAM;
   addrinfo *found = nullptr;
   if (const int failed = ::getaddrinfo(host.toStdString().c_str(), std::to_string(port).c_str(), &hints, &found)) {
      error = ::gai_strerror(failed);
      return -1;
   }
   int connected = -1;
   for (addrinfo *a = found; a && connected < 0; a = a->ai_next) {
      const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) {
         error = std::strerror(errno);
         continue;
      }
      int result = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
      if (result == EINPROGRESS) result = handshake(fd, deadline);
      if (result == 0) {
         connected = fd;
      } else {
         error = std::strerror(result);
         ::close(fd);
      }
   }
   ::freeaddrinfo(found);
   return connected;
}

}  // namespace

QString textParameter(const ParameterSet &params, const std::string &name) {
   return QString::fromStdString(object_cast<String>(params.get(name)));
}

quint16 portParameter(Node &node, const ParameterSet &params) {
   return static_cast<quint16>(boundedParameter(node, params, "PORT", 0, 65535));
}

TcpClient::TcpClient(Node &node, const ParameterSet &params, std::string _who)
    : who(std::move(_who)),
      host(textParameter(params, "HOSTNAME")),
      port(portParameter(node, params)),
      waitMs(dereference_cast<int>(params.get("WAITFORCONNECTED"))) {}

bool TcpClient::connected() {
   if (socket.state() == QAbstractSocket::ConnectedState) return true;
   socket.abort();
   std::string error;
   const int fd = connectWithin(host, port, waitMs, error);
   if (fd >= 0) {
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
   if (socket.bytesToWrite() <= maxUnsentBytes) {
      const qint64 written = socket.write(bytes, n);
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
   while (QTcpSocket *next = server.nextPendingConnection()) {
      std::cout << who << " -> Accept new connection" << std::endl;
      delete current;
      current = next;
      if (readBufferLimit > 0) current->setReadBufferSize(readBufferLimit);
   }
   return true;
}

QTcpSocket *TcpListener::withData(int ms) {
   if (current && (current->bytesAvailable() > 0 || current->waitForReadyRead(ms))) return current;
   return nullptr;
}

}  // namespace NV
