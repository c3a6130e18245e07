/*
 * Compares the conversions between encoded bytes and float samples with results from sox and with
 * short lists worked by hand. For the sox comparison one signal is written to a temporary folder,
 * then encoded and decoded again by sox; the encoded file is also decoded here, from the end of
 * its header where it has one. The other tests fix the edges: extreme codes, names, rounding,
 * wrapping, header lengths and calls that must be refused with an exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dsp_codec.h"
#include "dsp_wav.h"
#include "nvtest.h"
#include "reference.h"

using namespace NV;
using namespace NV::dsp;
using NV::test::readArray;
using NV::test::readBytes;
using NV::test::runCommand;
using NV::test::TempDir;
using NV::test::thrownMessage;

// Checked at compile time, so the tables must stay constant expressions. In mu-law both 0x7F and
// 0xFF decode to 0.
static_assert(ulaw2linear[0x00] == -32124 && ulaw2linear[0x7E] == -8 && ulaw2linear[0x7F] == 0 &&
              ulaw2linear[0x80] == 32124 && ulaw2linear[0xFF] == 0);
// A-law has no code for zero: its smallest values are -8 at 0x55 and 8 at 0xD5.
static_assert(alaw2linear[0x00] == -5504 && alaw2linear[0x2A] == -32256 &&
              alaw2linear[0x55] == -8 && alaw2linear[0x80] == 5504 && alaw2linear[0xAA] == 32256 &&
              alaw2linear[0xD5] == 8);

namespace {

// Sizes the output from the bytes left after offset, since decodeSamples refuses sizes that do not
// match. The offset must not exceed raw.size(), or the unsigned subtraction wraps.
std::vector<float> decode(Encoding e, const std::vector<std::uint8_t> &raw,
                          std::size_t offset = 0) {
   std::vector<float> out((raw.size() - offset) / bytesPerSample(e));
   decodeSamples(e, std::span(raw).subspan(offset), out);
   return out;
}

// A second of a rising tone with a noisy tail, 16-bit at 8 kHz, that spans
// every segment of the companding laws.
void writeSignal(const std::string &path) {
   std::vector<std::int16_t> s(8000);
   for (std::size_t i = 0; i < s.size(); ++i) {
      const double t = i / 8000.0;
      const double envelope = std::pow(10.0, -4.0 + 4.0 * t);  // -80 dB up to full scale
      // The peak of 32000 fits in 16 bits, so the cast cannot overflow. The phase (200 + 1500t)t
      // means a frequency of 200 + 3000t Hz, which ends at 3200, below the 4000 Hz limit of this
      // rate.
      s[i] = static_cast<std::int16_t>(
          std::lround(32000.0 * envelope * std::sin(2 * M_PI * (200 + 1500 * t) * t)));
   }
   NV::test::writeArray(path, s);
}

}  // namespace

// Each encoding is made by sox from one signal; our decoding must equal
// sox's own, sample by sample.
TEST(SampleDecoding, EqualsSoxDecoding) {
   TempDir tmp;
   const std::string raw = "-t s16 -r 8000 -c 1 ";
   writeSignal(tmp / "signal.raw");
   const struct {
      const char *name;
      Encoding encoding;
      const char *encode;  // sox output options
      const char *type;    // how sox reads the file back
      int scale, offset;   // ours = sox / scale + offset
   } cases[] = {
       {"mu-law", Encoding::ULaw, "-t ul", "-t ul -r 8000 -c 1", 1, 0},
       {"A-law", Encoding::ALaw, "-t al", "-t al -r 8000 -c 1", 1, 0},
       // Unsigned bytes keep their offset of 128; sox centres them.
       {"8-bit", Encoding::Lin8, "-t u8", "-t u8 -r 8000 -c 1", 256, 128},
       {"SPHERE", Encoding::Sphere, "-e u-law -t sph", "-t sph", 1, 0},
       {"WAV", Encoding::Lin16, "-b 16 -e signed -t wav", "-t wav", 1, 0},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      const std::string encoded = tmp / (std::string("encoded.") + c.name);
      // The / of TempDir binds tighter than +, so each path is complete before it joins the
      // command.
      runCommand("sox " + raw + tmp / "signal.raw" + " " + c.encode + " " + encoded);
      runCommand(std::string("sox ") + c.type + " " + encoded + " -t s16 " + tmp / "decoded.raw");
      const std::vector<std::int16_t> sox = readArray<std::int16_t>(tmp / "decoded.raw");
      const std::vector<std::uint8_t> bytes = readBytes(encoded);

      std::size_t offset = 0;
      if (c.encoding == Encoding::Sphere) {
         offset = sphereHeaderLength(bytes);
         EXPECT_EQ(offset, 1024u);
      } else if (c.encoding == Encoding::Lin16) {
         const WavParse wav = parseWav(bytes);
         ASSERT_TRUE(wav.ok);
         offset = wav.header.dataOffset;
         EXPECT_EQ(wav.header.dataLength, bytes.size() - offset);
      }
      const std::vector<float> ours = decode(c.encoding, bytes, offset);
      // A mismatch has to end the test here, because the loop below uses one index for both
      // vectors.
      ASSERT_EQ(ours.size(), sox.size());
      std::size_t differing = 0;
      // For 8-bit, byte 200 comes back from sox as (200 - 128) * 256 = 18432, and 18432 / 256 +
      // 128 is 200 again. Counting the differences keeps a broken decoder to one failure message.
      for (std::size_t i = 0; i < ours.size(); ++i)
         if (ours[i] != float(sox[i] / c.scale + c.offset)) ++differing;
      EXPECT_EQ(differing, 0u);
   }
}

TEST(SampleDecoding, LinearBytesAndNames) {
   EXPECT_EQ(decode(Encoding::Lin8, {0xFF, 0x80, 0x00}), (std::vector<float>{255, 128, 0}));
   // The low byte comes first: 0x00 0x80 is 0x8000, which is -32768.
   EXPECT_EQ(decode(Encoding::Lin16, {0x00, 0x80, 0xFF, 0x7F}),
             (std::vector<float>{-32768, 32767}));
   EXPECT_EQ(decode(Encoding::ULaw, {0xFF, 0x7F}), (std::vector<float>{0, 0}));

   const struct {
      const char *name;
      std::optional<Encoding> encoding;
      int bytes;
   } names[] = {
       {"ULAW", Encoding::ULaw, 1},     {"ALAW", Encoding::ALaw, 1},
       {"LIN8", Encoding::Lin8, 1},     {"LIN16", Encoding::Lin16, 2},
       {"SPHERE", Encoding::Sphere, 1}, {"NIST", Encoding::Sphere, 1},
       {"lin16", std::nullopt, 0},      {"PCM", std::nullopt, 0},
   };
   for (const auto &n : names) {
      EXPECT_EQ(encodingFromName(n.name), n.encoding) << n.name;
      if (n.encoding) {
         EXPECT_EQ(bytesPerSample(*n.encoding), n.bytes) << n.name;
      }
   }

   // Three bytes are one and a half 16-bit samples, so no output size could fit them.
   std::vector<std::uint8_t> three(3);
   std::vector<float> two(2);
   EXPECT_FALSE(thrownMessage([&] { decodeSamples(Encoding::Lin16, three, two); }).empty());
   EXPECT_EQ(thrownMessage([&] { decodeSamples(static_cast<Encoding>(9), three, two); }),
             "Unimplemented encoding type");
}

TEST(SampleEncoding, RoundsAndWraps) {
   auto encode = [](const std::vector<float> &frame, int width) {
      std::vector<std::uint8_t> out(frame.size() * width);
      encodeSamples(frame, width, out);
      return out;
   };
   // Halves go to the even neighbour: 0.5 to 0, 1.5 to 2, -2.5 to -2. Values out of range wrap
   // instead of clipping: 40000 - 65536 = -25536.
   const std::vector<std::uint8_t> sixteen = encode({0.5f, 1.5f, -2.5f, 40000.0f}, 2);
   std::vector<std::int16_t> values(4);
   std::memcpy(values.data(), sixteen.data(), sixteen.size());
   EXPECT_EQ(values, (std::vector<std::int16_t>{0, 2, -2, -25536}));

   EXPECT_EQ(encode({-1.0f, 255.0f, 256.0f, 3.5f}, 1),
             (std::vector<std::uint8_t>{0xFF, 0xFF, 0x00, 0x04}));

   const float nan = std::numeric_limits<float>::quiet_NaN(),
               inf = std::numeric_limits<float>::infinity();
   // At four bytes 3e9 still wraps, to 3000000000 - 4294967296 = -1294967296, while NaN and
   // infinity have no integer value and become 0.
   const std::vector<std::uint8_t> wide = encode({-70000.0f, 3e9f, nan, -inf}, 4);
   std::vector<std::int32_t> ints(4);
   std::memcpy(ints.data(), wide.data(), wide.size());
   EXPECT_EQ(ints,
             (std::vector<std::int32_t>{-70000, static_cast<std::int32_t>(3000000000u), 0, 0}));

   // Six bytes would hold two samples of width 3 exactly, so that case is refused for its width
   // and not for its size. Width 2 is valid but needs four bytes, so there the size is refused.
   std::vector<std::uint8_t> out(6);
   const std::vector<float> frame{1, 2};
   for (int width : {0, 3, -2, 8})
      EXPECT_FALSE(thrownMessage([&] { encodeSamples(frame, width, out); }).empty()) << width;
   EXPECT_FALSE(thrownMessage([&] { encodeSamples(frame, 2, out); }).empty());
}

TEST(SphereHeader, LengthFromTheSecondLine) {
   // A lead is two lines of eight bytes, the tag and then the number. Without the tag the length
   // is 0, and a negative number is returned as it stands. The RIFF case gives its size because
   // its zero bytes would end a plain literal early.
   const struct {
      std::string lead;
      int length;
   } cases[] = {
       {"NIST_1A\n   1024\n", 1024},
       {"NIST_1A\n9991024\n", 1024},  // only bytes 11 to 14 are read
       {"NIST_1A\n   512 \n", 512},
       {"NIST_1A\n   -200\n", -200},
       {{"RIFF\x24\x08\0\0WAVEfmt ", 16}, 0},
       {"NIST_1A\n\t   +77\n", 77},
   };
   for (const auto &c : cases) {
      ASSERT_EQ(c.lead.size(), 16u);
      const std::vector<std::uint8_t> bytes(c.lead.begin(), c.lead.end());
      EXPECT_EQ(sphereHeaderLength(bytes), c.length) << c.lead;
   }
   // One byte less than the 16 needed must throw; it is not reported as length 0.
   const std::vector<std::uint8_t> shortLead(15, ' ');
   EXPECT_FALSE(thrownMessage([&] { sphereHeaderLength(shortLead); }).empty());
}
