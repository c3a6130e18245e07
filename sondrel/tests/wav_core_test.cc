/*
 * Checks sample conversion, one-in-three decimation, the WAV header and file naming against worked
 * values. The decimation tests pass one phase through successive appendDecimated calls, which
 * append to one byte string and update the phase for the next frame. Frames must therefore go in
 * signal order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "nvtest.h"
#include "pcm16.h"
#include "wav_core.h"

namespace NV {
namespace {

// Values are scaled by 3 first: 2.9 gives 2, while -2.9 and exactly -3 both give -2, one above the
// floor. The lower clamp is likewise -32766, and NaN becomes 0.
TEST(WavSamples, ScaledConversionRoundsNegativesUpAndClampsAsymmetrically) {
   const float inf = std::numeric_limits<float>::infinity();
   struct Case {
      float x;
      int want;
   } cases[] = {
       {1.0f, 3},           {2.9f / 3, 2},          {-2.9f / 3, -2},   {-1.0f, -2},
       {0.0f, 0},           {-0.1f, 0},             {40000.0f / 3, 32767}, {-40000.0f / 3, -32766},
       {inf, 32767},        {-inf, -32766},         {std::nanf(""), 0},
   };
   for (const Case &c : cases) EXPECT_EQ(wav::scaledSample(c.x), c.want) << c.x;
}

TEST(WavSamples, RawConversionTruncatesAndClampsToTheFullRange) {
   struct Case {
      float x;
      int want;
   } cases[] = {
       {1.9f, 1},           {-1.9f, -1},          {32767.9f, 32767},  {-32768.0f, -32768},
       {40000.0f, 32767},   {-40000.0f, -32768},  {1e30f, 32767},     {std::nanf(""), 0},
   };
   for (const Case &c : cases) EXPECT_EQ(wav::rawSample(c.x), c.want) << c.x;
   std::string bytes;
   wav::appendRaw(std::vector<float>(512, 1.9f), bytes);
   EXPECT_EQ(bytes.size(), 1024u);
}

TEST(WavSamples, DecimationCarriesThePhaseAcrossFrames) {
   std::string bytes;
   int phase = 0;
   std::vector<int> lengths, phases{phase};
   for (int frame = 0; frame < 3; ++frame) {
      const std::size_t before = bytes.size();
      wav::appendDecimated(std::vector<float>(1024, 1.0f), phase, bytes);
      lengths.push_back(static_cast<int>((bytes.size() - before) / 2));
      phases.push_back(phase);
   }
   // Phase 0 keeps 0, 3, ... 1023, which is 342 samples; the next index, 1026, lies 2 into the
   // following frame. Phases 2 and 1 keep 341 each.
   EXPECT_EQ(lengths, (std::vector<int>{342, 341, 341}));
   EXPECT_EQ(phases, (std::vector<int>{0, 2, 1, 0}));
}

// Any cut of a signal into frames keeps samples p, p + 3, ... of the whole.
TEST(WavSamples, DecimatedFramesJoinToEveryThirdSample) {
   // A one-sample frame at phase 2 keeps nothing but must lower the phase to 1; an empty one must
   // leave it alone.
   const std::vector<std::vector<int>> cuts = {{7, 1, 0, 2, 5, 1, 1, 9}, {1024, 1024, 1024}, {1, 1, 1, 1, 1}, {0}};
   for (const auto &cut : cuts) {
      for (int start = 0; start < 3; ++start) {
         const int total = std::accumulate(cut.begin(), cut.end(), 0);
         std::vector<float> signal(static_cast<std::size_t>(total));
         for (int k = 0; k < total; ++k) signal[static_cast<std::size_t>(k)] = static_cast<float>(k);
         std::string bytes;
         int phase = start, at = 0;
         for (int n : cut) {
            wav::appendDecimated(std::span<const float>(signal).subspan(static_cast<std::size_t>(at), n), phase, bytes);
            at += n;
         }
         std::vector<int> want;
         for (int k = start; k < total; k += 3) want.push_back(wav::scaledSample(static_cast<float>(k)));
         EXPECT_EQ(test::pcm16Samples(bytes), want) << "start " << start << ", " << cut.size() << " frames";
         EXPECT_EQ(wav::decimatedCount(static_cast<std::uint64_t>(total), start), want.size());
         // The % keeps a negative sign, hence the + 3: start 0 and total 26 give -2, then 1, as
         // index 27 is next.
         EXPECT_EQ(phase, ((start - total) % 3 + 3) % 3);
      }
   }
}

TEST(WavFile, HeaderDescribesMonoSixteenBitAtSixteenKilohertz) {
   const std::array<char, 44> h = wav::header(6);
   // 0x2a is 42: the 36 header bytes after the size field plus 6 of data. 0x3e80 is 16000 samples
   // and 0x7d00 32000 bytes a second.
   const std::string want = test::bytes(
       "RIFF\x2a\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\x3e\0\0\0\x7d\0\0\x02\0\x10\0data\x06\0\0\0");
   EXPECT_EQ(std::string(h.begin(), h.end()), want);
   // That is 4294967260 bytes; with the 36 header bytes the size reaches 2^32, one more than a
   // 32-bit field holds.
   EXPECT_EQ(test::thrownMessage([] { wav::header(wav::maxDataBytes + 2); }),
             "a recording of 2147483630 samples is too long for a WAV file");
}

TEST(WavFile, NamesJoinBaseIdAndExtension) {
   EXPECT_EQ(wav::fileName("rec_", -1), "rec_-1.wav");
   EXPECT_EQ(wav::fileName("rec_", 12), "rec_12.wav");
   EXPECT_EQ(wav::fileName("log/source_", 0), "log/source_0.wav");
}

}  // namespace
}  // namespace NV
