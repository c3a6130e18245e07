#ifndef NV_CAPTURE_QUEUE_H
#define NV_CAPTURE_QUEUE_H

// Between a sound device's callback thread and a document's processing
// thread: the device pushes blocks of 16-bit samples of whatever size it
// chose, the document takes overlapping frames of interleaved values. Blocks
// are taken apart as needed, so a block size that does not divide the
// frames loses nothing. The queue is bounded: when the document runs slower
// than the device, new blocks are dropped and counted rather than piling up.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>

#include "Vector.h"

namespace NV {

class CaptureQueue {
 public:
   // Frames of length values, each advance values on from the last; at
   // most capacity values wait (one block more when the queue is empty).
   // Refuses (GeneralException) advance 0 or above length.
   CaptureQueue(std::size_t length, std::size_t advance, std::size_t capacity);

   // Device side: queues samples as one block of floats from the engine's
   // pool. False when the block was dropped for want of room.
   bool push(std::span<const std::int16_t> samples);

   // Document side: the last length - advance values of the previous frame
   // followed by new values (all new for the first frame), waiting for
   // blocks as long as it takes.
   RCPtr<Vector<float>> next();
   // The next frame is made of new values only, as the first is.
   void restart();
   // Blocks dropped since the last call.
   std::size_t takeDropped();

 private:
   void fill(float *to, std::size_t n);

   const std::size_t length, advance, capacity;
   std::mutex mutex;
   std::condition_variable arrived;
   std::deque<RCPtr<Vector<float>>> blocks;
   std::size_t queued = 0;     // values waiting, less those taken from the front block
   std::size_t frontTaken = 0;  // values already taken from the front block
   std::size_t dropped = 0;
   RCPtr<Vector<float>> previous;
};

}  // namespace NV

#endif
