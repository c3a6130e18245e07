/*
 * Turns device blocks into overlapping frames. push converts samples and queues them under the
 * mutex, then wakes fill, which next uses to complete each frame. blocks, queued, frontTaken and
 * dropped are shared under the mutex, while previous is unlocked and belongs to the one thread
 * that calls next and restart.
 */
#include "capture_queue.h"

#include <algorithm>
#include <utility>

namespace NV {

CaptureQueue::CaptureQueue(std::size_t _length, std::size_t _advance, std::size_t _capacity)
    : length(_length), advance(_advance), capacity(_capacity) {
   if (advance == 0 || advance > length)
      throw new GeneralException("CaptureQueue: the advance must be 1 to the frame length", __FILE__, __LINE__);
}

bool CaptureQueue::push(std::span<const std::int16_t> samples) {
   // Empty blocks stay out of the queue, so fill gains at least one value from each block it
   // finds.
   if (samples.empty()) return true;
   RCPtr<Vector<float>> block(Vector<float>::alloc(samples.size()));
   std::copy(samples.begin(), samples.end(), block->begin());
   {
      std::lock_guard lock(mutex);
      // With capacity 100 and 80 values waiting, a block of 30 is dropped; in an empty queue even
      // a block of 150 is accepted, or blocks above capacity could never pass.
      if (!blocks.empty() && queued + samples.size() > capacity) {
         dropped++;
         return false;  // the block goes back to the pool
      }
      blocks.push_back(std::move(block));
      queued += samples.size();
   }
   arrived.notify_one();
   return true;
}

void CaptureQueue::fill(float *to, std::size_t n) {
   while (n > 0) {
      // Only this thread removes blocks, so the front block stays put while
      // it is copied outside the lock.
      RCPtr<Vector<float>> block;
      std::size_t from;
      {
         std::unique_lock lock(mutex);
         arrived.wait(lock, [&] { return !blocks.empty(); });
         block = blocks.front();
         from = frontTaken;
      }
      const std::size_t take = std::min(n, block->size() - from);
      std::copy_n(block->begin() + static_cast<std::ptrdiff_t>(from), take, to);
      to += take;
      n -= take;
      // The counters change only after the copy, so push counts these values as waiting until they
      // have been taken.
      std::lock_guard lock(mutex);
      queued -= take;
      frontTaken = from + take;
      if (frontTaken == block->size()) {
         blocks.pop_front();
         frontTaken = 0;
      }
   }
}

RCPtr<Vector<float>> CaptureQueue::next() {
   RCPtr<Vector<float>> frame(Vector<float>::alloc(length));
   std::size_t p = 0;
   if (previous.get()) {
      // With length 4 and advance 2, a frame 1 2 3 4 is followed by 3 4 and two new values. The
      // frame handed out is also kept as previous, so a caller that altered it would alter the
      // next one.
      std::copy(previous->begin() + static_cast<std::ptrdiff_t>(advance), previous->end(), frame->begin());
      p = length - advance;
   }
   fill(frame->data() + p, length - p);
   previous = frame;
   return frame;
}

void CaptureQueue::restart() { previous = RCPtr<Vector<float>>(); }

std::size_t CaptureQueue::takeDropped() {
   std::lock_guard lock(mutex);
   return std::exchange(dropped, 0);
}

}  // namespace NV
