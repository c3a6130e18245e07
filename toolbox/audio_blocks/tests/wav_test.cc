/*
 * Checks parseWav, which finds the format and the samples in the bytes of a WAV file, and
 * readLooped, which reads blocks from a buffer and goes round at its end. Parser input comes from
 * two sources: files written by the sox program, and files put together in memory by riff() from
 * chunks that may be damaged on purpose. A parse is judged by its ok flag, by a line its log must
 * hold and, when it succeeds, by where the samples start and how many bytes they take.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dsp_wav.h"
#include "nvtest.h"
#include "reference.h"

using namespace NV::dsp;
using NV::test::readBytes;
using NV::test::runCommand;
using NV::test::TempDir;
using NV::test::thrownMessage;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low `width` bytes of v, lowest first, as RIFF stores numbers: 16000 is 0x3E80 and
// gives 80 3E 00 00 at width 4. The width may not exceed 4, as a shift by 32 or more is undefined
// for a 32-bit value.
void put(Bytes &b, std::uint32_t v, int width) {
   for (int i = 0; i < width; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Adds the characters alone, with no terminator. Chunk tags take exactly four bytes, which is why
// "fmt " carries a blank.
void putTag(Bytes &b, const std::string &tag) {
   b.insert(b.end(), tag.begin(), tag.end());
}

// The size to declare is kept apart from the body, so that a test can write a header that does not
// match its content.
struct Chunk {
   std::string id;
   Bytes body;
   std::optional<std::uint32_t> declared;  // a size other than the body's
};

// A RIFF file of the given chunks, each padded to an even length.
Bytes riff(const std::vector<Chunk> &chunks, const std::string &kind = "WAVE") {
   Bytes b;
   putTag(b, "RIFF");
   // The overall size stays 0 in every file built here, including those expected to parse, so the
   // results must not depend on this field.
   put(b, 0, 4);
   putTag(b, kind);
   for (const Chunk &c : chunks) {
      putTag(b, c.id);
      // `declared` changes only the number written. The body and its padding still follow the real
      // size.
      put(b, c.declared.value_or(static_cast<std::uint32_t>(c.body.size())), 4);
      b.insert(b.end(), c.body.begin(), c.body.end());
      // The pad byte is not counted in the chunk's size, so a reader has to step over it by
      // itself.
      if (c.body.size() % 2) b.push_back(0);
   }
   return b;
}

// Builds a mono format body at 16000 Hz, 16 bytes long before `extra`. By default the byte rate is
// 16000 * 16 / 8 = 32000 and a sample block takes 2 bytes.
Bytes format(int type = 1, int bits = 16, Bytes extra = {}) {
   Bytes b;
   put(b, type, 2);
   put(b, 1, 2);
   put(b, 16000, 4);
   put(b, 16000 * bits / 8, 4);
   put(b, bits / 8, 2);
   put(b, bits, 2);
   b.insert(b.end(), extra.begin(), extra.end());
   return b;
}

// Ten different bytes, or five 16-bit samples, so data taken from a wrong offset does not compare
// equal.
const Bytes kSamples{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

Chunk fmtChunk(Bytes body = format()) {
   return {"fmt ", std::move(body), std::nullopt};
}
Chunk dataChunk() {
   return {"data", kSamples, std::nullopt};
}

// The whole line must match, trailing blanks included; part of a line is not enough.
bool logHas(const WavParse &p, const std::string &line) {
   return std::find(p.log.begin(), p.log.end(), line) != p.log.end();
}

}  // namespace

TEST(WavParser, FilesMadeBySox) {
   TempDir tmp;
   const struct {
      const char *options;
      int channels, rate, bits;
   } cases[] = {
       {"-r 16000 -c 1 -b 16", 1, 16000, 16},
       {"-r 44100 -c 2 -b 16", 2, 44100, 16},
       {"-r 8000 -c 1 -b 8", 1, 8000, 8},
       {"-r 11025 -c 2 -b 8", 2, 11025, 8},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.options);
      runCommand(std::string("sox -n ") + c.options + " " + tmp / "f.wav" + " synth 0.05 sine 440");
      // The raw file holds the same samples without a header, so its bytes are what the data chunk
      // must contain.
      runCommand("sox " + tmp / "f.wav" + " -t raw " + tmp / "f.raw");
      const Bytes file = readBytes(tmp / "f.wav"), samples = readBytes(tmp / "f.raw");
      const WavParse p = parseWav(file);
      ASSERT_TRUE(p.ok) << (p.log.empty() ? "" : p.log.back());
      const WavHeader &h = p.header;
      EXPECT_EQ(h.formatType, 1);
      EXPECT_EQ(h.numChannels, c.channels);
      EXPECT_EQ(h.sampleRate, c.rate);
      EXPECT_EQ(h.bitsPerSample, c.bits);
      ASSERT_EQ(h.dataLength, samples.size());
      EXPECT_TRUE(std::equal(samples.begin(), samples.end(), file.begin() + h.dataOffset));
      EXPECT_TRUE(logHas(p, "sampleRate = " + std::to_string(c.rate)));
      // Samples of all channels are counted together: 0.05 s of 16-bit stereo at 44100 Hz is 8820
      // bytes, hence 4410 samples.
      EXPECT_TRUE(logHas(
          p, "Frame length (in samples) = " + std::to_string(samples.size() / (c.bits / 8))));
   }
   // Floating-point and extensible formats are not PCM.
   for (const char *options : {"-b 32 -e floating-point", "-b 24 -c 1"}) {
      runCommand(std::string("sox -n -r 8000 ") + options + " " + tmp / "g.wav" +
                 " synth 0.01 sine 440");
      const WavParse p = parseWav(readBytes(tmp / "g.wav"));
      EXPECT_FALSE(p.ok) << options;
      EXPECT_TRUE(logHas(p, "WavInputSound : formatType is not supported... Only PCM is. "))
          << options;
   }
}

TEST(WavParser, MalformedAndTruncatedFiles) {
   // The layout the offsets below rest on: 12 bytes of RIFF header, the format chunk's 8 + 16 up
   // to 36, the data chunk's header up to 44, then 10 sample bytes up to 54. Cutting at 30 thus
   // ends inside the format, at 40 just after the "data" tag, and at 48 after 4 sample bytes.
   const Bytes good = riff({fmtChunk(), dataChunk()});
   auto cut = [](Bytes b, std::size_t size) {
      b.resize(size);
      return b;
   };
   const struct {
      const char *what;
      Bytes file;
      bool ok;
      std::string line;  // a line the log must hold
      // Compared only for files that parse. A padded 3-byte LIST chunk adds 8 + 3 + 1 = 12 bytes
      // and moves the data from 44 to 56.
      std::size_t dataOffset, dataLength;
   } cases[] = {
       {"plain", good, true, "Frame length (in samples) = 5", 44, 10},
       {"empty file", {}, false, "WavInputSound : failed read RIFF chunk :  ", 0, 0},
       {"two bytes", {'R', 'I'}, false, "WavInputSound : failed read RIFF chunk :  RI", 0, 0},
       {"not RIFF",
        [&] {
           Bytes b = good;
           b[3] = 'X';
           return b;
        }(),
        false, "WavInputSound : failed read RIFF chunk :  RIFX", 0, 0},
       {"not WAVE", riff({fmtChunk(), dataChunk()}, "AVI "), false,
        "WavInputSound : failed read WAVE type :  AVI ", 0, 0},
       {"format not first", riff({{"LIST", {1, 2}, std::nullopt}, fmtChunk(), dataChunk()}), false,
        "WavInputSound : failed read FMT chunk :  LIST", 0, 0},
       {"format chunk too short", riff({{"fmt ", cut(format(), 14), std::nullopt}, dataChunk()}),
        false, "WavInputSound : format chunk of 14 bytes is shorter than 16", 0, 0},
       {"format size past the end", riff({{"fmt ", format(), 0xFFFFFFF0u}}), false,
        "WavInputSound : format chunk of 4294967280 bytes runs past the end of the file", 0, 0},
       {"cut inside the format", cut(good, 30), false,
        "WavInputSound : format chunk of 16 bytes runs past the end of the file", 0, 0},
       {"floating point", riff({fmtChunk(format(3, 32)), dataChunk()}), false,
        "WavInputSound : formatType is not supported... Only PCM is. ", 0, 0},
       {"4 bits per sample", riff({fmtChunk(format(1, 4)), dataChunk()}), false,
        "WavInputSound : bitsPerSample below 8 is not supported : 4", 0, 0},
       {"no data chunk", riff({fmtChunk()}), false, "WavInputSound : failed read data chunk :  ", 0,
        0},
       {"data size missing", cut(good, 40), false, "WavInputSound : failed read data chunk :  data",
        0, 0},
       {"chunk past the end", riff({fmtChunk(), {"LIST", {1, 2, 3}, 5000}, dataChunk()}), false,
        "WavInputSound : failed read data chunk :  LIST", 0, 0},
       // An odd chunk is followed by its pad byte.
       {"odd chunk padded",
        riff({fmtChunk(), {"LIST", {'a', 'b', 'c'}, std::nullopt}, dataChunk()}), true,
        "WavInputSound : passing chunk : LIST", 56, 10},
       {"extra field of 0", riff({fmtChunk(format(1, 16, {0, 0})), dataChunk()}), true,
        "WARNING : extra format bytes not yet handled... extraFormatBytesSize=0", 46, 10},
       // The walk follows the chunk size, not the extra field's claim.
       {"extra field that lies", riff({fmtChunk(format(1, 16, {100, 0, 9, 9})), dataChunk()}), true,
        "WARNING : extra format bytes not yet handled... extraFormatBytesSize=100", 48, 10},
       {"odd format chunk", riff({fmtChunk(format(1, 16, {7})), dataChunk()}), true,
        "Frame length (in bytes) = 10", 46, 10},
       {"data cut short", cut(good, 48), true,
        "WavInputSound : data chunk cut short, 4 of 10 bytes present", 44, 4},
       {"data size unknown", riff({fmtChunk(), {"data", kSamples, 0xFFFFFFFFu}}), true,
        "Frame length (in bytes) = 10", 44, 10},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.what);
      const WavParse p = parseWav(c.file);
      EXPECT_EQ(p.ok, c.ok);
      EXPECT_TRUE(logHas(p, c.line)) << (p.log.empty() ? "(no log)" : p.log.back());
      // A refused file is judged by its flag and log line alone.
      if (!c.ok) continue;
      EXPECT_EQ(p.header.dataOffset, c.dataOffset);
      ASSERT_EQ(p.header.dataLength, c.dataLength);
      EXPECT_TRUE(std::equal(kSamples.begin(), kSamples.begin() + c.dataLength,
                             c.file.begin() + c.dataOffset));
   }
}

TEST(WavLoop, ReadsAroundTheEnd) {
   Bytes data(1000);
   // As 7 is odd, any 256 bytes in a row all differ, so a block copied from a slightly wrong place
   // is noticed.
   for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
   // Every read overwrites `out`, so the block returned is that of the last read, along with the
   // final position.
   auto reads = [&](std::size_t block, int count) {
      std::vector<LoopRead> results;
      std::size_t position = 0;
      Bytes out(block);
      for (int i = 0; i < count; ++i) results.push_back(readLooped(data, position, out));
      return std::make_pair(results, std::make_pair(position, out));
   };
   using enum LoopRead;
   // Three reads reach 900. The fourth takes the last 100 bytes and then 200 from the start, which
   // leaves the position at 200.
   const auto [r300, end300] = reads(300, 4);
   EXPECT_EQ(r300, (std::vector<LoopRead>{Read, Read, Read, Wrapped}));
   EXPECT_EQ(end300.first, 200u);
   EXPECT_TRUE(std::equal(data.begin() + 900, data.end(), end300.second.begin()));
   EXPECT_TRUE(std::equal(data.begin(), data.begin() + 200, end300.second.begin() + 100));

   // The fourth read ends exactly at byte 1000 and still counts as Read; only the fifth, which
   // starts over from byte 0, is Wrapped.
   const auto [r250, end250] = reads(250, 5);
   EXPECT_EQ(r250, (std::vector<LoopRead>{Read, Read, Read, Read, Wrapped}));
   EXPECT_EQ(end250.first, 250u);
   EXPECT_TRUE(std::equal(data.begin(), data.begin() + 250, end250.second.begin()));

   // A block longer than the whole buffer is turned down and the position stays where it was.
   const auto [big, untouched] = reads(1001, 1);
   EXPECT_EQ(big, std::vector<LoopRead>{TooLarge});
   EXPECT_EQ(untouched.first, 0u);

   // A position past the end is an error that throws, not a reason to wrap.
   std::size_t beyond = 1001;
   Bytes one(1);
   EXPECT_FALSE(thrownMessage([&] { readLooped(data, beyond, one); }).empty());
}
