#ifndef NV_MULTITHREAD_H
#define NV_MULTITHREAD_H

#include <atomic>
#include <cstdint>
#include <thread>

namespace NV {

// The reference count inside every object: values are made on one thread and
// released on another, so every change is an atomic read-modify-write.
class AtomicCounter {
   std::atomic<int32_t> value;

 public:
   explicit AtomicCounter(int32_t initial) : value(initial) {}

   void inc() { value.fetch_add(1, std::memory_order_relaxed); }

   // True while references remain after this one is dropped.
   bool dec() { return value.fetch_sub(1, std::memory_order_acq_rel) - 1 > 0; }

   int32_t get() const { return value.load(std::memory_order_relaxed); }
};

// Spin lock of the object and vector pools. The guarded sections are a few
// pointer operations, but a pure spin can starve a preempted holder on a small
// machine, so after a short burst of attempts the waiter yields its time slice.
class FastMutex {
   std::atomic<int32_t> word{1};  // 1 free, 0 held

 public:
   FastMutex() = default;
   FastMutex(const FastMutex &) = delete;
   FastMutex &operator=(const FastMutex &) = delete;

   void lock() {
      int spins = 0;
      while (word.exchange(0, std::memory_order_acquire) == 0) {
         // Wait with plain reads, so waiters do not keep stealing the cache line
         // from the holder.
         while (word.load(std::memory_order_relaxed) == 0) {
            if (++spins >= 64) {
               std::this_thread::yield();
               spins = 0;
            }
         }
      }
   }

   void unlock() { word.store(1, std::memory_order_release); }
};

// Scoped holder for FastMutex.
class FastLock {
   FastMutex &m;

 public:
   explicit FastLock(FastMutex &mutex) : m(mutex) { m.lock(); }
   ~FastLock() { m.unlock(); }
   FastLock(const FastLock &) = delete;
   FastLock &operator=(const FastLock &) = delete;
};

}  // namespace NV

#endif
