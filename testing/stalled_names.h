#ifndef NV_TEST_STALLED_NAMES_H
#define NV_TEST_STALLED_NAMES_H

// A name server that does not answer: while a StalledNames lives, every host
// name lookup waits until answer() is called, and then finds 127.0.0.1,
// whatever the name. Nothing is ever sent to a real name server.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "host_connect.h"

namespace NV::test {

class StalledNames {
   // Lookups given up on end in the background, after their test: what they
   // touch lives as long as the process.
   struct State {
      std::mutex lock;
      std::condition_variable answered;
      // Each StalledNames is a round; a lookup waits for the answer of its own.
      int round = 0;
      int answeredRound = 0;
      std::atomic<int> calls{0};
   };
   static State &state() {
      static State *s = new State;
      return *s;
   }

   static int resolve(const char *, const char *service, const addrinfo *hints, addrinfo **found) {
      State &s = state();
      s.calls++;
      {
         std::unique_lock<std::mutex> hold(s.lock);
         const int mine = s.round;
         s.answered.wait(hold, [&] { return s.answeredRound >= mine; });
      }
      return ::getaddrinfo("127.0.0.1", service, hints, found);
   }

   HostResolver previous;

 public:
   StalledNames() : previous(std::exchange(hostResolver(), &StalledNames::resolve)) {
      std::lock_guard<std::mutex> hold(state().lock);
      state().round++;
      state().calls = 0;
   }
   ~StalledNames() {
      answer();
      hostResolver() = previous;
   }
   StalledNames(const StalledNames &) = delete;
   StalledNames &operator=(const StalledNames &) = delete;

   // Lets every lookup, waiting or to come, find its answer.
   void answer() {
      std::lock_guard<std::mutex> hold(state().lock);
      state().answeredRound = state().round;
      state().answered.notify_all();
   }
   // The lookups started since this was made.
   int calls() const { return state().calls; }
};

}  // namespace NV::test

#endif
