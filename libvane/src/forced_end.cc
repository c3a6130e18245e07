/*
 * Lets a forced end wait for holds: each counts itself in shared state while it lives, and
 * beginForcedEnd bars new ones, then waits for zero or the timeout.
 */
#include "forced_end.h"

#include <condition_variable>
#include <mutex>

namespace NV {

namespace {

struct Holds {
   std::mutex lock;
   std::condition_variable changed;
   int active = 0;
   bool ending = false;
};

Holds &holds() {
   static Holds all;
   return all;
}

}  // namespace

ForcedEndHold::ForcedEndHold() {
   Holds &h = holds();
   std::unique_lock<std::mutex> hold(h.lock);
   h.changed.wait(hold, [&] { return !h.ending; });
   ++h.active;
}

ForcedEndHold::~ForcedEndHold() {
   Holds &h = holds();
   std::lock_guard<std::mutex> hold(h.lock);
   --h.active;
   h.changed.notify_all();
}

bool beginForcedEnd(std::chrono::milliseconds wait) {
   Holds &h = holds();
   std::unique_lock<std::mutex> hold(h.lock);
   // Nothing resets this, so later holds block even after a timeout.
   h.ending = true;
   return h.changed.wait_for(hold, wait, [&] { return h.active == 0; });
}

}  // namespace NV
