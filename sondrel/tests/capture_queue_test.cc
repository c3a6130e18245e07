#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "capture_queue.h"
#include "fake_audio.h"
#include "nvtest.h"

namespace NV {
namespace {

using namespace NV::test;
using namespace std::chrono_literals;

std::vector<float> valuesOf(const RCPtr<Vector<float>> &v) { return {v->begin(), v->end()}; }

// Values first .. first + n - 1 of a stream of samples, as floats.
std::vector<float> slice(const std::vector<std::int16_t> &stream, std::size_t first, std::size_t n) {
   return {stream.begin() + static_cast<std::ptrdiff_t>(first), stream.begin() + static_cast<std::ptrdiff_t>(first + n)};
}

void pushBlocks(CaptureQueue &q, const std::vector<std::int16_t> &stream, std::size_t block) {
   for (std::size_t at = 0; at < stream.size(); at += block)
      ASSERT_TRUE(q.push({stream.data() + at, std::min(block, stream.size() - at)}));
}

// Frame k is values k x advance .. k x advance + length - 1 of the stream,
// whatever size the device's blocks have: the frames' own overlap, blocks
// that divide the advance, blocks larger than it and blocks of a size that
// divides nothing.
TEST(CaptureQueue, FrameKIsTheStreamFromKTimesTheAdvance) {
   struct Case {
      std::size_t length, advance, block;
   };
   for (const Case c : {Case{8192, 4096, 4096}, Case{8192, 4096, 2048}, Case{8192, 4096, 700 * 8},
                        Case{8192, 8192, 8192}, Case{12, 4, 5}, Case{6, 2, 1}}) {
      SCOPED_TRACE(testing::Message() << c.length << "/" << c.advance << " in blocks of " << c.block);
      const int frames = 6;
      const std::vector<std::int16_t> stream = countingSamples(c.length + (frames - 1) * c.advance + c.block, -32768);
      CaptureQueue q(c.length, c.advance, stream.size());
      pushBlocks(q, stream, c.block);
      for (int k = 0; k < frames; k++) EXPECT_EQ(valuesOf(q.next()), slice(stream, k * c.advance, c.length)) << k;
   }
}

TEST(CaptureQueue, KeepsTheWholeSampleRange) {
   CaptureQueue q(4, 4, 4);
   q.push(std::vector<std::int16_t>{-32768, 32767, 0, -1});
   EXPECT_EQ(valuesOf(q.next()), (std::vector<float>{-32768.0f, 32767.0f, 0.0f, -1.0f}));
}

// Frame 0 waits for LENGTH / ADVANCE blocks, every later frame for one.
TEST(CaptureQueue, FramesWaitForTheirBlocks) {
   CaptureQueue q(8192, 4096, 1 << 20);
   const std::vector<std::int16_t> block = countingSamples(4096);
   auto frame = std::async(std::launch::async, [&] { return q.next(); });
   q.push(block);
   EXPECT_EQ(frame.wait_for(50ms), std::future_status::timeout);
   q.push(block);
   ASSERT_EQ(frame.wait_for(30s), std::future_status::ready);
   frame.get();
   frame = std::async(std::launch::async, [&] { return q.next(); });
   q.push(block);
   ASSERT_EQ(frame.wait_for(30s), std::future_status::ready);
   EXPECT_EQ(frame.get()->size(), 8192u);
}

// A device thread delivering as the document takes frames.
TEST(CaptureQueue, CarriesAStreamAcrossThreads) {
   const std::size_t length = 1024, advance = 512, block = 8 * 37;
   const int frames = 40;
   const std::vector<std::int16_t> stream = countingSamples(length + frames * advance + block, 1000);
   CaptureQueue q(length, advance, stream.size());
   std::thread device([&] {
      for (std::size_t at = 0; at + block <= stream.size(); at += block) {
         q.push({stream.data() + at, block});
         std::this_thread::yield();
      }
   });
   for (int k = 0; k < frames; k++) EXPECT_EQ(valuesOf(q.next()), slice(stream, k * advance, length)) << k;
   device.join();
}

// A full queue drops new blocks and counts them; an empty one takes even a
// block larger than its capacity, so a large device buffer still gets through.
TEST(CaptureQueue, DropsBlocksBeyondItsCapacity) {
   CaptureQueue q(40, 40, 100);
   const std::vector<std::int16_t> block = countingSamples(40);
   EXPECT_TRUE(q.push(block));
   EXPECT_TRUE(q.push(block));
   EXPECT_FALSE(q.push(block));
   EXPECT_FALSE(q.push(block));
   EXPECT_EQ(q.takeDropped(), 2u);
   EXPECT_EQ(q.takeDropped(), 0u);
   q.next();
   EXPECT_TRUE(q.push(block));

   CaptureQueue small(40, 40, 10);
   EXPECT_TRUE(small.push(block));
   EXPECT_EQ(valuesOf(small.next()), slice(block, 0, 40));
}

TEST(CaptureQueue, RestartMakesAFrameOfNewValuesOnly) {
   const std::vector<std::int16_t> stream = countingSamples(24);
   CaptureQueue q(8, 4, 100);
   pushBlocks(q, stream, 4);
   EXPECT_EQ(valuesOf(q.next()), slice(stream, 0, 8));
   q.restart();
   EXPECT_EQ(valuesOf(q.next()), slice(stream, 8, 8));
   EXPECT_EQ(valuesOf(q.next()), slice(stream, 12, 8));
}

// Blocks still queued when the queue goes are given back to the engine's
// pool, which hands the most recent one out again, contents and all.
TEST(CaptureQueue, GivesLeftoverBlocksBackToThePool) {
   const std::vector<std::int16_t> block = countingSamples(37, 4242);
   {
      CaptureQueue q(37, 37, 1000);
      q.push(block);
   }
   RCPtr<Vector<float>> recycled(Vector<float>::alloc(37));
   EXPECT_EQ(valuesOf(recycled), slice(block, 0, 37));
}

TEST(CaptureQueue, RefusesAnEmptyOrOverlongAdvance) {
   EXPECT_NE(thrownMessage([] { CaptureQueue(8, 0, 8); }).find("advance"), std::string::npos);
   EXPECT_NE(thrownMessage([] { CaptureQueue(8, 9, 8); }).find("advance"), std::string::npos);
}

}  // namespace
}  // namespace NV
