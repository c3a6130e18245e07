#ifndef NV_HOST_CONNECT_H
#define NV_HOST_CONNECT_H

// Connecting a TCP client by host name or address within a node's own wait,
// broken off by a stop. The system's name lookup cannot be cut short, so it
// runs on a thread of its own; a caller that gives up leaves it to finish in
// the background, and the next call for the same host and port takes its
// answer.

#include <netdb.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace NV {

// The function that looks host names up, with getaddrinfo's contract (its
// answer is released with freeaddrinfo); tests put a stand-in here.
using HostResolver = int (*)(const char *host, const char *service, const addrinfo *hints, addrinfo **found);
HostResolver &hostResolver();

// The lookups of one client, or of the clients of one server on threads of
// their own, one at a time: a caller that comes while a lookup of the same
// host and port is still running waits for that one instead of starting
// another, so a name server that never answers costs one thread.
class HostLookup {
 public:
   using Clock = std::chrono::steady_clock;
   using Addresses = std::unique_ptr<addrinfo, void (*)(addrinfo *)>;

   HostLookup() = default;
   HostLookup(const HostLookup &) = delete;
   HostLookup &operator=(const HostLookup &) = delete;

   // The stream addresses of host:port, or none with the reason in error,
   // once the deadline passes or stopped() says so. A numeric address needs
   // no lookup.
   Addresses find(const std::string &host, int port, Clock::time_point deadline,
                  const std::function<bool()> &stopped, std::string &error);

 private:
   struct Pending;
   std::mutex lock;
   std::shared_ptr<Pending> pending;

   // The lookup of host:service under way or answered, started if there is
   // none; throws std::system_error when no thread can be had.
   std::shared_ptr<Pending> lookupOf(const std::string &host, const std::string &service);
   // Lets go of job once its answer is taken.
   void forget(const std::shared_ptr<Pending> &job);
};

// A non-blocking socket connected to host:port by the deadline (Clock's max
// for none), or -1 with the reason in error; stopped() is asked at least
// every 50 ms.
int connectWithin(HostLookup &lookup, const std::string &host, int port, HostLookup::Clock::time_point deadline,
                  const std::function<bool()> &stopped, std::string &error);

}  // namespace NV

#endif
