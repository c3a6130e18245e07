#include "host_connect.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace NV {

namespace {

using Clock = HostLookup::Clock;

// How soon a stop request ends a wait.
constexpr std::chrono::milliseconds stopSlice{50};

addrinfo streamHints(int flags) {
   addrinfo hints{};
   hints.ai_family = AF_UNSPEC;
   hints.ai_socktype = SOCK_STREAM;
   hints.ai_flags = flags;
   return hints;
}

void release(addrinfo *found) {
   if (found) ::freeaddrinfo(found);
}

// The next slice of a wait that ends at deadline, in whole milliseconds.
int sliceMs(Clock::time_point deadline) {
   const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
   return static_cast<int>(std::clamp(left, std::chrono::milliseconds(0), stopSlice).count());
}

// Waits for a non-blocking connect on fd in slices, until it is made or
// fails, the deadline passes or a stop is requested: 0 or the errno.
int handshake(int fd, Clock::time_point deadline, const std::function<bool()> &stopped) {
   for (;;) {
      if (stopped()) return ECANCELED;
      if (Clock::now() >= deadline) return ETIMEDOUT;
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, sliceMs(deadline)) <= 0) continue;
      int error = 0;
      socklen_t size = sizeof error;
      return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
   }
}

}  // namespace

HostResolver &hostResolver() {
   static HostResolver resolver = ::getaddrinfo;
   return resolver;
}

// Shared by the caller and the lookup's thread: whichever lets go last frees
// the answer.
struct HostLookup::Pending {
   std::string host;
   std::string service;
   std::mutex lock;
   std::condition_variable finished;
   bool done = false;
   int status = 0;
   addrinfo *found = nullptr;

   ~Pending() { release(found); }
};

HostLookup::Addresses HostLookup::find(const std::string &host, int port, Clock::time_point deadline,
                                       const std::function<bool()> &stopped, std::string &error) {
   const std::string service = std::to_string(port);
   addrinfo *found = nullptr;
   const addrinfo numeric = streamHints(AI_NUMERICHOST | AI_NUMERICSERV);
   const int status = ::getaddrinfo(host.c_str(), service.c_str(), &numeric, &found);
   if (status == 0) return {found, release};
   if (status != EAI_NONAME) {
      error = ::gai_strerror(status);
      return {nullptr, release};
   }
   if (!pending || pending->host != host || pending->service != service) {
      auto job = std::make_shared<Pending>();
      job->host = host;
      job->service = service;
      try {
         std::thread([job, resolve = hostResolver()] {
            const addrinfo hints = streamHints(AI_NUMERICSERV);
            addrinfo *answer = nullptr;
            const int result = resolve(job->host.c_str(), job->service.c_str(), &hints, &answer);
            std::lock_guard<std::mutex> hold(job->lock);
            job->status = result;
            job->found = result == 0 ? answer : nullptr;
            job->done = true;
            job->finished.notify_all();
         }).detach();
      } catch (const std::system_error &e) {
         error = std::string("the lookup of ") + host + " could not start: " + e.what();
         return {nullptr, release};
      }
      pending = std::move(job);
   }
   const std::shared_ptr<Pending> job = pending;
   std::unique_lock<std::mutex> hold(job->lock);
   for (;;) {
      if (job->done) {
         pending.reset();
         if (job->status != 0) {
            error = ::gai_strerror(job->status);
            return {nullptr, release};
         }
         return {std::exchange(job->found, nullptr), release};
      }
      if (stopped()) {
         error = "the lookup of " + host + " was broken off by a stop";
         return {nullptr, release};
      }
      if (Clock::now() >= deadline) {
         error = "the lookup of " + host + " did not finish in time";
         return {nullptr, release};
      }
      job->finished.wait_for(hold, std::chrono::milliseconds(sliceMs(deadline)));
   }
}

int connectWithin(HostLookup &lookup, const std::string &host, int port, Clock::time_point deadline,
                  const std::function<bool()> &stopped, std::string &error) {
   const HostLookup::Addresses found = lookup.find(host, port, deadline, stopped, error);
   int connected = -1;
   for (const addrinfo *a = found.get(); a && connected < 0; a = a->ai_next) {
      const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) {
         error = std::strerror(errno);
         continue;
      }
      int result = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
      if (result == EINPROGRESS) result = handshake(fd, deadline, stopped);
      if (result == 0) {
         connected = fd;
      } else {
         error = std::strerror(result);
         ::close(fd);
      }
   }
   return connected;
}

}  // namespace NV
