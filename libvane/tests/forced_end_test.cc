#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "forced_end.h"

using namespace NV;
using namespace std::chrono_literals;

// The forced end waits, up to its bound, for a file update under way, and
// no update starts once it has begun. The forced end is for good, so this
// runs in a process of its own, started afresh.
TEST(ForcedEndDeathTest, WaitsForAnUpdateUnderWayAndLetsNoneStart) {
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(
       {
          std::atomic<bool> holding{false};
          std::atomic<bool> lateStarted{false};
          std::thread update([&] {
             const ForcedEndHold hold;
             holding = true;
             std::this_thread::sleep_for(500ms);
          });
          while (!holding) std::this_thread::yield();
          const bool cutShort = !beginForcedEnd(50ms);
          std::thread([&] {
             const ForcedEndHold hold;
             lateStarted = true;
          }).detach();
          const bool waited = beginForcedEnd(10s);
          update.join();
          std::this_thread::sleep_for(100ms);
          ::_exit(cutShort && waited && !lateStarted ? 0 : 1);
       },
       ::testing::ExitedWithCode(0), "");
}
