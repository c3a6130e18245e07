/*
 * Opens a stream connection within a deadline, which a stop request can cut short. connectWithin
 * gets the addresses from HostLookup::find, then tries them in turn on non-blocking sockets until
 * one connects. A host name is resolved on a detached thread, because getaddrinfo cannot be
 * interrupted; caller and thread share a Pending, and callers that ask for the same host and
 * service meanwhile can join the same lookup. Both waits run in short slices, with the stop and
 * the deadline checked in between.
 */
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
   // Rounded up, so that 0.4 ms left waits 1 ms instead of polling with 0 in a busy loop; 200 ms
   // left is cut to 50.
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
      // A timeout or an interrupted poll goes back to the checks above.
      if (::poll(&p, 1, sliceMs(deadline)) <= 0) continue;
      int error = 0;
      socklen_t size = sizeof error;
      // Writability only says that the connect has ended; SO_ERROR tells how, with 0 for success.
      return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
   }
}

}  // namespace

HostResolver &hostResolver() {
   static HostResolver resolver = ::getaddrinfo;
   return resolver;
}

// Shared by the callers and the lookup's thread: whichever lets go last frees
// the answer.
struct HostLookup::Pending {
   std::string host;
   std::string service;
   std::mutex lock;
   std::condition_variable finished;
   bool done = false;
   // Whether a caller has the answer: a caller sharing this lookup that
   // comes later looks the host up anew.
   bool taken = false;
   int status = 0;
   addrinfo *found = nullptr;

   ~Pending() { release(found); }
};

// Joins the lookup under way for the same host and service, or starts one. A different host
// replaces the remembered job, whose thread runs on with its own reference.
std::shared_ptr<HostLookup::Pending> HostLookup::lookupOf(const std::string &host, const std::string &service) {
   std::lock_guard<std::mutex> hold(lock);
   if (pending && pending->host == host && pending->service == service) return pending;
   auto job = std::make_shared<Pending>();
   job->host = host;
   job->service = service;
   // The resolver is copied here, so a later change through hostResolver() does not touch a
   // running lookup.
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
   pending = job;
   return job;
}

// Compares first, since another caller may already have put a newer job in place.
void HostLookup::forget(const std::shared_ptr<Pending> &job) {
   std::lock_guard<std::mutex> hold(lock);
   if (pending == job) pending.reset();
}

HostLookup::Addresses HostLookup::find(const std::string &host, int port, Clock::time_point deadline,
                                       const std::function<bool()> &stopped, std::string &error) {
   const std::string service = std::to_string(port);
   addrinfo *found = nullptr;
   // Numeric addresses are answered here without a thread; EAI_NONAME means that the host is not
   // one and needs a real lookup.
   const addrinfo numeric = streamHints(AI_NUMERICHOST | AI_NUMERICSERV);
   const int status = ::getaddrinfo(host.c_str(), service.c_str(), &numeric, &found);
   if (status == 0) return {found, release};
   if (status != EAI_NONAME) {
      error = ::gai_strerror(status);
      return {nullptr, release};
   }
   for (;;) {
      std::shared_ptr<Pending> job;
      try {
         job = lookupOf(host, service);
      } catch (const std::system_error &e) {
         error = std::string("the lookup of ") + host + " could not start: " + e.what();
         return {nullptr, release};
      }
      std::unique_lock<std::mutex> hold(job->lock);
      while (!job->done) {
         if (stopped()) {
            error = "the lookup of " + host + " was broken off by a stop";
            return {nullptr, release};
         }
         if (Clock::now() >= deadline) {
            error = "the lookup of " + host + " did not finish in time";
            // The job stays pending, so a later call for the same host can still pick up its
            // answer.
            return {nullptr, release};
         }
         job->finished.wait_for(hold, std::chrono::milliseconds(sliceMs(deadline)));
      }
      // This takes the HostLookup lock while holding the job's; lookupOf never locks a job, so the
      // two cannot deadlock.
      forget(job);
      if (std::exchange(job->taken, true)) continue;
      if (job->status != 0) {
         error = ::gai_strerror(job->status);
         return {nullptr, release};
      }
      // Ownership moves to the caller; the null left behind keeps ~Pending from freeing the list
      // again.
      return {std::exchange(job->found, nullptr), release};
   }
}

int connectWithin(HostLookup &lookup, const std::string &host, int port, Clock::time_point deadline,
                  const std::function<bool()> &stopped, std::string &error) {
   // When the lookup fails the list is null, the loop is skipped and error keeps the text from
   // find.
   const HostLookup::Addresses found = lookup.find(host, port, deadline, stopped, error);
   for (const addrinfo *a = found.get(); a; a = a->ai_next) {
      const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) {
         error = std::strerror(errno);
         continue;
      }
      int result = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
      if (result == EINPROGRESS) result = handshake(fd, deadline, stopped);
      // The caller now owns the descriptor, which is still non-blocking.
      if (result == 0) return fd;
      ::close(fd);
      error = result == ECANCELED ? "the connection to " + host + " was broken off by a stop" : std::strerror(result);
      // After a stop or past the deadline no other address is tried.
      if (result == ECANCELED || Clock::now() >= deadline) break;
   }
   return -1;
}

}  // namespace NV
