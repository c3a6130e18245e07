#include <gtest/gtest.h>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host_connect.h"
#include "loopback_listener.h"
#include "stalled_names.h"

namespace NV {
namespace {

using namespace NV::test;
using Clock = HostLookup::Clock;

// The ports that twoAddresses gives, in order.
int firstPort = 0, secondPort = 0;

// A stand-in resolver: every name has two addresses, 127.0.0.1 at firstPort
// and then at secondPort (glibc frees a chain of its answers as one).
int twoAddresses(const char *, const char *, const addrinfo *hints, addrinfo **found) {
   addrinfo *second = nullptr;
   if (const int status = ::getaddrinfo("127.0.0.1", std::to_string(secondPort).c_str(), hints, &second))
      return status;
   if (const int status = ::getaddrinfo("127.0.0.1", std::to_string(firstPort).c_str(), hints, found)) {
      ::freeaddrinfo(second);
      return status;
   }
   addrinfo *last = *found;
   while (last->ai_next) last = last->ai_next;
   last->ai_next = second;
   return 0;
}

// A stop, or the deadline, while the first address hangs ends the attempt:
// the second address, which would take the connection, is not tried.
TEST(ConnectWithin, AStopOrTheDeadlineEndsItAtTheAddressItCameAt) {
   // A full backlog: the first address's handshake never completes.
   LoopbackListener full(0);
   const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   ASSERT_EQ(::connect(filler, full.addressOf(), sizeof full.address), 0);
   LoopbackListener open(8);
   firstPort = full.port;
   secondPort = open.port;
   const HostResolver previous = std::exchange(hostResolver(), &twoAddresses);

   const struct {
      const char *name;
      std::chrono::milliseconds stopAfter, deadlineAfter;
      std::string error;
   } cases[] = {
       {"stop", std::chrono::milliseconds(200), std::chrono::hours(1),
        "the connection to two.invalid was broken off by a stop"},
       {"deadline", std::chrono::hours(1), std::chrono::milliseconds(200), "Connection timed out"},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      HostLookup lookup;
      const Clock::time_point start = Clock::now();
      std::string error;
      const int fd = connectWithin(
          lookup, "two.invalid", 1, start + c.deadlineAfter, [&] { return Clock::now() - start >= c.stopAfter; },
          error);
      EXPECT_EQ(fd, -1);
      if (fd >= 0) ::close(fd);
      EXPECT_EQ(error, c.error);
      pollfd p{open.fd, POLLIN, 0};
      EXPECT_EQ(::poll(&p, 1, 100), 0) << "the second address was tried";
   }
   hostResolver() = previous;
   ::close(filler);
}

// Threads that share one lookup wait for the one under way while the name
// server is silent; once it answers, each of them gets addresses (the first
// takes that answer, the others look again).
TEST(HostLookup, ThreadsSharingALookupWaitForOneAndEachGetAnAnswer) {
   StalledNames names;
   HostLookup lookup;
   std::atomic<int> answered{0};
   std::vector<std::thread> callers;
   for (int i = 0; i < 3; ++i)
      callers.emplace_back([&] {
         std::string error;
         if (lookup.find("shared.invalid", 1, Clock::now() + std::chrono::minutes(2), [] { return false; }, error))
            ++answered;
      });
   const Clock::time_point start = Clock::now();
   while (names.calls() == 0 && Clock::now() - start < std::chrono::seconds(15))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   std::this_thread::sleep_for(std::chrono::milliseconds(100));
   const int whileSilent = names.calls();
   names.answer();
   for (std::thread &t : callers) t.join();
   EXPECT_EQ(whileSilent, 1);
   EXPECT_EQ(answered, 3);
}

}  // namespace
}  // namespace NV
