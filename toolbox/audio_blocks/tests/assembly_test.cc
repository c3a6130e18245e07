/*
 * Cuts one noise stream into chunks of random size, feeds them to a Reframer for as long as it
 * wants input, and compares each frame taken with the matching slice of the stream.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dsp_assembly.h"
#include "reference.h"

using namespace NV;

// However a random stream is cut into input frames, frame k holds samples
// k * advance onwards.
TEST(Reframer, AnyInputCuttingGivesTheSameFrames) {
   std::mt19937 gen(11);
   const std::vector<float> stream = test::noise(4000, 1.0f, 5);
   for (int trial = 0; trial < 200; ++trial) {
      const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 7)(gen);
      const std::size_t advance = std::uniform_int_distribution<std::size_t>(1, 12)(gen);
      // A chunk of 0 is allowed: an empty feed must change nothing, and the loop simply asks
      // again.
      std::uniform_int_distribution<std::size_t> chunk(0, 9);
      dsp::Reframer reframer(length, advance);
      std::size_t fed = 0;
      // Frames end below sample 3000 of 4000, which leaves spare samples for chunks that reach
      // past a frame.
      for (std::size_t k = 0; (k + 1) * advance + length < 3000; ++k) {
         while (reframer.wantsInput()) {
            const std::size_t n = chunk(gen);
            reframer.feed(std::span(stream).subspan(fed, n));
            fed += n;
         }
         std::vector<float> frame(length);
         reframer.take(frame);
         ASSERT_EQ(frame, std::vector<float>(stream.begin() + k * advance, stream.begin() + k * advance + length))
             << "length " << length << " advance " << advance << " frame " << k;
      }
   }
}
