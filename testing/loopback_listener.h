#ifndef NV_TEST_LOOPBACK_LISTENER_H
#define NV_TEST_LOOPBACK_LISTENER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace NV::test {

// A TCP socket listening on a free port of 127.0.0.1 that nothing accepts
// from unless the test does. A receiveBuffer above 0 also bounds what each
// connection it takes will hold unread.
class LoopbackListener {
 public:
   explicit LoopbackListener(int backlog, int receiveBuffer = 0) {
      if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t size = sizeof address;
      EXPECT_EQ(::bind(fd, addressOf(), size), 0);
      EXPECT_EQ(::listen(fd, backlog), 0);
      EXPECT_EQ(::getsockname(fd, addressOf(), &size), 0);
      port = ntohs(address.sin_port);
   }
   ~LoopbackListener() { ::close(fd); }
   LoopbackListener(const LoopbackListener &) = delete;
   LoopbackListener &operator=(const LoopbackListener &) = delete;

   sockaddr *addressOf() { return reinterpret_cast<sockaddr *>(&address); }

   const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   sockaddr_in address{};
   int port = 0;
};

}  // namespace NV::test

#endif
