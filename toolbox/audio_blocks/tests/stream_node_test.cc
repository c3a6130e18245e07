/*
 * Drives the audio input and output nodes by name through ToolboxRig or a small Network and
 * compares what they read, write or refuse with exact values. Helpers wrap streams, descriptors
 * and byte vectors as node inputs, and the tests then pull frames by number, which is what makes a
 * node read or write. Reference audio comes from running sox, so the tests need it installed, and
 * they keep their files in a TempDir of their own. Failures are provoked with real descriptors:
 * pipes that deliver slowly, /dev/null opened for writing, and /dev/full, which answers a write
 * with "No space left on device".
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Stream.h"
#include "fd_streambuf.h"
#include "node_rig.h"
#include "reference.h"

using namespace NV;
using namespace NV::test;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Frame = std::vector<float>;

// Callers pass a stream made with new and do not delete it, so it is handed over to the wrapper
// for good.
ObjectRef inputStream(std::istream *stream) { return ObjectRef(new IStream(stream, true)); }
ObjectRef fileStream(const std::string &path) { return inputStream(new std::ifstream(path, std::ios::binary)); }
ObjectRef byteStream(const Bytes &bytes) {
   return inputStream(new std::istringstream(std::string(bytes.begin(), bytes.end())));
}

// Carries just the FILE pointer for STREAM_TYPE "FILE". The test that opened the file also closes
// it, after the last frame has been pulled.
ObjectRef fileHandle(FILE *file) {
   auto *handle = new GenericType<FILE *>();
   handle->val() = file;
   return ObjectRef(handle);
}

ParameterSet streamParameters(const char *encoding, int length, int advance, const char *type = "stream") {
   return parameters({{"LENGTH", intObject(length)},
                      {"ADVANCE", intObject(advance)},
                      {"ENCODING", textObject(encoding)},
                      {"STREAM_TYPE", textObject(type)}});
}

// The frames and flags of an AudioStream until the stream has ended (the
// frame that found the end included).
struct Framed {
   std::vector<Frame> frames;
   // Taken from output 1, one flag for each entry of frames. The last is false unless the limit
   // stopped the loop first.
   std::vector<bool> read;
};

// Pulls frames in rising order and, for each, output 0 before the end flag. The limit keeps a
// stream that never ends, such as one that rewinds, from looping forever.
Framed frameAll(ToolboxRig &rig, int limit = 100000) {
   Framed out;
   for (int c = 0; c < limit; ++c) {
      out.frames.push_back(rig.frame(c, 0));
      out.read.push_back(dereference_cast<bool>(rig.out(c, 1)));
      if (!out.read.back()) break;
   }
   return out;
}

// Both ends are included. The counter is an int, because a byte counter would wrap after 255 and
// range(0, 255) would never finish.
Bytes range(int first, int last) {
   Bytes b;
   for (int v = first; v <= last; ++v) b.push_back(static_cast<std::uint8_t>(v));
   return b;
}

// A pipe whose write end a thread fills in small pieces and then closes.
class TricklingPipe {
   int fds[2];
   std::thread writer;

 public:
   // The thread starts in the constructor and uses fds through this, so the object has to stay
   // where it was built; the thread member already rules out copying.
   TricklingPipe(Bytes data, std::size_t piece) {
      if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
      writer = std::thread([this, data = std::move(data), piece] {
         for (std::size_t at = 0; at < data.size(); at += piece) {
            // The last piece may be shorter: 256 bytes in pieces of 7 make 36 full writes and one
            // of 4.
            const std::size_t n = std::min(piece, data.size() - at);
            if (write(fds[1], data.data() + at, n) != static_cast<ssize_t>(n)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
         }
         // Closing the write end is what lets the reader see the end of the stream; while it is
         // open, a read on the empty pipe waits.
         close(fds[1]);
      });
   }
   // Joins before closing the read end, since a write to a pipe without a reader raises SIGPIPE.
   // The join needs the writer to finish, so whatever a test leaves unread must fit in the pipe's
   // buffer; the tests here send at most 256 bytes.
   ~TricklingPipe() {
      writer.join();
      close(fds[0]);
   }
   int readEnd() const { return fds[0]; }
};

}  // namespace

// Each encoding is made by sox from one signal; the frames, which overlap,
// hold sox's own decoding sample by sample, whichever way the stream is
// handed over.
TEST(AudioStreamNode, DecodesAsSoxDoes) {
   TempDir tmp;
   // Half a second at 8000 Hz gives 4000 samples, the common source for each encoding below.
   runCommand("sox -n -r 8000 -c 1 -t s16 " + tmp / "signal.raw" + " synth 0.5 sine 100-3900 vol 0.9");
   const struct {
      const char *encoding;
      const char *encode;  // sox output options
      const char *type;    // how sox reads the file back
      int scale, offset;   // ours = sox / scale + offset
   } cases[] = {
       {"ULAW", "-t ul", "-t ul -r 8000 -c 1", 1, 0},
       {"ALAW", "-t al", "-t al -r 8000 -c 1", 1, 0},
       // Unsigned bytes keep their offset of 128; sox centres them.
       {"LIN8", "-t u8", "-t u8 -r 8000 -c 1", 256, 128},
       {"LIN16", "-t s16", "-t s16 -r 8000 -c 1", 1, 0},
       {"SPHERE", "-e u-law -t sph", "-t sph", 1, 0},
       {"NIST", "-e u-law -t sph", "-t sph", 1, 0},
   };
   const int length = 256, advance = 100;
   for (const auto &c : cases) {
      SCOPED_TRACE(c.encoding);
      const std::string encoded = tmp / (std::string("encoded.") + c.encoding);
      runCommand("sox -t s16 -r 8000 -c 1 " + tmp / "signal.raw" + " " + c.encode + " " + encoded);
      runCommand(std::string("sox ") + c.type + " " + encoded + " -t s16 " + tmp / "decoded.raw");
      const std::vector<std::int16_t> sox = readArray<std::int16_t>(tmp / "decoded.raw");
      std::vector<float> expected;
      // For LIN8, sox widens a byte to 16 bits around zero, so its values are multiples of 256 and
      // the integer division is exact: byte 255 comes back as 32512, and 32512 / 256 + 128 is 255
      // again; byte 0 gives -32768 and so 0.
      for (std::int16_t v : sox) expected.push_back(static_cast<float>(v / c.scale + c.offset));

      for (const char *type : {"stream", "fd", "FILE"}) {
         SCOPED_TRACE(type);
         const std::string kind = type;
         // Only the handle that this STREAM_TYPE needs is opened. The others stay null or -1,
         // which the closing lines at the end of the loop test for.
         FILE *file = kind == "FILE" ? std::fopen(encoded.c_str(), "rb") : nullptr;
         const int fd = kind == "fd" ? open(encoded.c_str(), O_RDONLY) : -1;
         const ObjectRef input = kind == "stream" ? fileStream(encoded) : kind == "fd" ? intObject(fd) : fileHandle(file);
         ToolboxRig rig("AudioStream", streamParameters(c.encoding, length, advance, type), {{"INPUT", {input}}});
         const Framed got = frameAll(rig);
         // Frame c holds samples c*advance onwards; a last partial block is not read.
         const std::size_t whole = (expected.size() - length) / advance + 1;
         // With 4000 samples, whole is (4000 - 256) / 100 + 1 = 38: frame 37 ends at sample 3956
         // and frame 38 would need 4056. One more frame, of zeros, reports the end. This is an
         // ASSERT because the loops below index got by these counts.
         ASSERT_EQ(got.frames.size(), whole + 1);
         // Mismatches are counted and checked once, so that a wrong decoder gives one failure
         // instead of thousands.
         std::size_t differing = 0;
         for (std::size_t f = 0; f < whole; ++f) {
            EXPECT_TRUE(got.read[f]);
            for (int i = 0; i < length; ++i)
               if (got.frames[f][i] != expected[f * advance + i]) ++differing;
         }
         EXPECT_EQ(differing, 0u);
         EXPECT_FALSE(got.read[whole]);
         EXPECT_EQ(got.frames[whole], Frame(length, 0.0f));
         if (file) std::fclose(file);
         if (fd >= 0) close(fd);
      }
   }
}

// The LIN8 bytes equal the expected floats, so the table shows which samples each frame takes.
// With 4/2, a fifth frame would need bytes 9 to 12 and only 10 exist, so it is zeros. With 2/3,
// the table has {3, 4} follow {1, 2} directly and one byte skipped from then on; byte 9 alone does
// not fill a block. The 0xFF case shows that bytes are read as unsigned.
TEST(AudioStreamNode, FramesOverlapOrSkip) {
   const struct {
      int length, advance;
      Bytes bytes;
      std::vector<Frame> frames;  // then a frame of zeros, not read
   } cases[] = {
       {4, 2, range(1, 10), {{1, 2, 3, 4}, {3, 4, 5, 6}, {5, 6, 7, 8}, {7, 8, 9, 10}}},
       {2, 3, range(1, 9), {{1, 2}, {3, 4}, {6, 7}}},
       {3, 3, range(1, 3), {{1, 2, 3}}},
       {2, 2, {0xFF, 0x80}, {{255, 128}}},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(testing::Message() << c.length << "/" << c.advance);
      ToolboxRig rig("AudioStream", streamParameters("LIN8", c.length, c.advance), {{"INPUT", {byteStream(c.bytes)}}});
      const Framed got = frameAll(rig);
      std::vector<Frame> expected = c.frames;
      expected.emplace_back(c.length, 0.0f);
      EXPECT_EQ(got.frames, expected);
      std::vector<bool> read(c.frames.size(), true);
      read.push_back(false);
      EXPECT_EQ(got.read, read);
   }
}

// The block that meets the end is read again from the start of the stream; a
// stream that cannot go back has ended.
TEST(AudioStreamNode, RewindsWhereTheStreamCan) {
   ParameterSet params = streamParameters("LIN8", 4, 4);
   params.add("REWIND", boolObject(true));
   // Six bytes hold one block of 4 and half of another. Frame 1 meets the end at byte 6, goes back
   // and yields 1 to 4 again, as does frame 2. The flag never turns false here, so the loop counts
   // frames instead of using frameAll.
   ToolboxRig rig("AudioStream", params, {{"INPUT", {byteStream(range(1, 6))}}});
   for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(rig.frame(c), (Frame{1, 2, 3, 4})) << c;
      EXPECT_TRUE(dereference_cast<bool>(rig.out(c, 1))) << c;
   }

   // Declared before the rig that reads from it, so that it is destroyed after it. TricklingPipe
   // closes the read end itself, and the fd_iostream is given false.
   TricklingPipe pipe(range(1, 6), 6);
   auto *unseekable = new fd_iostream(pipe.readEnd(), false);
   ToolboxRig once("AudioStream", params, {{"INPUT", {inputStream(unseekable)}}});
   const Framed got = frameAll(once);
   // The same REWIND parameters on a pipe, which cannot seek: the incomplete block 5, 6 becomes
   // the zero frame and frameAll stops.
   EXPECT_EQ(got.frames, (std::vector<Frame>{{1, 2, 3, 4}, {0, 0, 0, 0}}));
}

// A pipe answers what it holds: a short read is not the end of the stream.
TEST(AudioStreamNode, DescriptorReadsCompleteEachBlock) {
   const Bytes data = range(0, 255);
   // Pieces of 7 do not divide a block of 64, so no block can be filled by one piece and the node
   // has to keep reading until it has all 64 bytes.
   TricklingPipe pipe(data, 7);
   ToolboxRig rig("AudioStream", streamParameters("LIN8", 64, 64, "fd"), {{"INPUT", {intObject(pipe.readEnd())}}});
   const Framed got = frameAll(rig);
   // 256 bytes make four blocks of 64, and the fifth frame finds the end.
   ASSERT_EQ(got.frames.size(), 5u);
   for (std::size_t f = 0; f < 4; ++f) {
      EXPECT_TRUE(got.read[f]);
      EXPECT_EQ(got.frames[f], Frame(data.begin() + 64 * f, data.begin() + 64 * (f + 1)));
   }
   EXPECT_FALSE(got.read[4]);
}

TEST(AudioStreamNode, Refusals) {
   const ObjectRef bytes = byteStream(range(1, 9));
   // These rigs get no INPUT and no frame is pulled, so the refusal has to come while the rig is
   // being built.
   for (const auto &[length, advance, message] : {std::tuple{0, 1, "LENGTH is 0"}, std::tuple{-4, 1, "LENGTH is -4"},
                                                  std::tuple{4, 0, "ADVANCE is 0"}, std::tuple{4, -2, "ADVANCE is -2"}})
      expectRefused([&] { ToolboxRig rig("AudioStream", streamParameters("LIN8", length, advance)); }, message);
   ParameterSet outputLength = streamParameters("LIN8", 4, 4);
   outputLength.add("OUTPUTLENGTH", intObject(0));
   expectRefused([&] { ToolboxRig rig("AudioStream", outputLength); }, "OUTPUTLENGTH is 0");

   // Encoding names are case-sensitive: "LIN16" is accepted in the tests above, "lin16" is not.
   // The text is searched, so the message may hold more around the part checked.
   const std::string invalid = thrownText([] { ToolboxRig rig("AudioStream", streamParameters("lin16", 4, 4)); });
   EXPECT_NE(invalid.find("Invalid encoding: lin16"), std::string::npos) << invalid;

   // Builds the rig and pulls a frame, so that a bad header is met at whichever step reads it.
   auto sphere = [](const Bytes &file) {
      ToolboxRig rig("AudioStream", streamParameters("SPHERE", 4, 4), {{"INPUT", {byteStream(file)}}});
      rig.out(0);
   };
   expectRefused([&] { sphere({}); }, "Looks like an empty file");
   const std::string lead = "NIST_1A\n   1024\n";
   Bytes truncated(lead.begin(), lead.end());
   // The lead announces a header of 1024 bytes, but the file stops at 500.
   truncated.resize(500, ' ');
   expectRefused([&] { sphere(truncated); }, "Truncated SPHERE file");

   // A read that fails is a failure, not the end of the stream.
   const int writeOnly = open("/dev/null", O_WRONLY);
   // A descriptor opened only for writing makes read fail with EBADF, which must surface as an
   // exception and not as a zero frame with a false flag.
   expectRefused(
       [&] {
          ToolboxRig rig("AudioStream", streamParameters("LIN8", 4, 4, "fd"), {{"INPUT", {intObject(writeOnly)}}});
          rig.out(0);
       },
       "Cannot read the audio stream: Bad file descriptor");
   close(writeOnly);
}

namespace {

ObjectRef outputStream(std::ostream *stream) { return ObjectRef(new OStream(stream, true)); }

// What a WriteAudio of the given parameters writes for the frames, and passes on.
std::string written(const ParameterSet &params, const std::vector<Frame> &frames) {
   // The pointer is kept so that the bytes can be collected at the end, while the rig that was
   // given the stream still exists.
   auto *text = new std::ostringstream;
   std::vector<ObjectRef> objects;
   for (const Frame &f : frames) objects.push_back(floats(f));
   ToolboxRig rig("WriteAudio", params, {{"DEVICE", {outputStream(text)}}, {"OBJECT", objects}});
   // Pulling a frame is what writes it, so the order of this loop is the order of the bytes. The
   // check also holds the node to passing its input on unchanged.
   for (std::size_t c = 0; c < frames.size(); ++c) EXPECT_EQ(rig.frame(static_cast<int>(c)), frames[c]);
   return text->str();
}

// Reads the bytes in the machine's own byte order. The copy avoids alignment trouble, and trailing
// bytes that do not fill a T are dropped.
template <class T>
std::vector<T> valuesOf(const std::string &bytes) {
   std::vector<T> values(bytes.size() / sizeof(T));
   std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
   return values;
}

ParameterSet sampleSize(int bits) { return parameters({{"SAMPLE_SIZE", intObject(bits)}}); }

}  // namespace

// LIN16 in, 16 bits out: the bytes come back as they were.
TEST(WriteAudioNode, RoundTripIsByteIdentical) {
   TempDir tmp;
   // 16000 samples are exactly 100 blocks of 160. A length that is not a multiple would lose its
   // tail and the files would differ.
   runCommand("sox -r 16000 -n -r 16000 -c 1 -t s16 " + tmp / "in.raw" + " synth 16000s sine 300-5000 vol 0.9");
   Network net("MAIN", ParameterSet());
   toolboxTypes();
   net.addNode(new FrameSource("in", {fileStream(tmp / "in.raw")}));
   net.addNode(new FrameSource("out", {outputStream(new std::ofstream(tmp / "out.raw", std::ios::binary))}));
   net.addNode("AudioStream", "read", streamParameters("LIN16", 160, 160));
   net.addNode("WriteAudio", "write", sampleSize(16));
   net.connect("in", "OUTPUT", "read", "INPUT");
   net.connect("read", "AUDIO", "write", "OBJECT");
   net.connect("out", "OUTPUT", "write", "DEVICE");
   // The order of declaration gives the output numbers used below: WRITTEN is 0 and NOT_EOF is 1.
   // Both are requested before initialize.
   net.declareOutput("WRITTEN", "write", "OUTPUT");
   net.declareOutput("NOT_EOF", "read", "NOT_EOF");
   net.request(0, ParameterSet());
   net.request(1, ParameterSet());
   net.initialize();
   // NOT_EOF is asked before WRITTEN for the same frame, so the zero frame that reports the end is
   // never requested from the writer and no silence is added to out.raw.
   int frames = 0;
   while (dereference_cast<bool>(net.getOutput(1, frames))) net.getOutput(0, frames++);
   EXPECT_EQ(frames, 100);
   // The network, and with it the output stream, still exists here, so the bytes must already have
   // reached the file without waiting for it to be closed.
   EXPECT_EQ(readBytes(tmp / "out.raw"), readBytes(tmp / "in.raw"));
}

TEST(WriteAudioNode, SampleWidthsRoundAndWrap) {
   // Halves go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and -2.5 gives -2. Values beyond 16
   // bits wrap instead of clipping: 40000 - 65536 = -25536.
   EXPECT_EQ(valuesOf<std::int16_t>(written(sampleSize(16), {{0.5f, 1.5f, -2.5f, 40000.0f}})),
             (std::vector<std::int16_t>{0, 2, -2, -25536}));
   EXPECT_EQ(written(sampleSize(8), {{-1.0f, 3.0f}}), std::string("\xFF\x03", 2));
   // -70000 would not fit 16 bits, so its return intact shows that four bytes are written for each
   // sample.
   EXPECT_EQ(valuesOf<std::int32_t>(written(sampleSize(32), {{-70000.0f, 2.5f}})),
             (std::vector<std::int32_t>{-70000, 2}));
   std::string bytes;
   // A width of 4 is replaced by 8 with a message on stderr, and the single byte confirms the
   // width really used.
   const std::string said = capturedStderr([&] { bytes = written(sampleSize(4), {{-1.0f}}); });
   EXPECT_EQ(said, "WriteAudio : SAMPLE_SIZE must be greater than 7. Using 8 instead...\n");
   EXPECT_EQ(bytes, "\xFF");

   ParameterSet leadIn = sampleSize(16);
   leadIn.add("LEAD_IN", intObject(3));
   const std::string led = written(leadIn, {Frame(160, 1.0f), Frame(160, 2.0f)});
   // LEAD_IN counts frames, not samples: 3 frames of 160 samples at 2 bytes are 960 bytes of
   // silence, followed by 320 bytes for each of the two real frames.
   ASSERT_EQ(led.size(), 960u + 2 * 320u);
   EXPECT_EQ(led.substr(0, 960), std::string(960, '\0'));
   EXPECT_EQ(valuesOf<std::int16_t>(led.substr(960)).front(), 1);
   EXPECT_EQ(valuesOf<std::int16_t>(led.substr(960 + 320)).front(), 2);
}

// Widths other than 8, 16 and 32 bits would write samples no reader expects;
// a failed write is reported at the frame that met it.
TEST(WriteAudioNode, Refusals) {
   // -16 is refused as well, unlike the 4 above, which is replaced by 8.
   for (int bits : {24, 12, 64, -16})
      expectRefused([&] { written(sampleSize(bits), {{1.0f}}); }, "SAMPLE_SIZE must be 8, 16 or 32");
   const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
   ASSERT_GE(full, 0);
   const ObjectRef device(new OStream(new fd_iostream(full, true), true));
   // The frame is only four bytes. The error can appear at frame 0 only if the node pushes its
   // output through to the descriptor within that frame.
   expectRefused(
       [&] {
          ToolboxRig rig("WriteAudio", sampleSize(16), {{"DEVICE", {device}}, {"OBJECT", {floats({1, 2})}}});
          rig.out(0);
       },
       "Cannot write to the output stream: No space left on device");
}

TEST(FDSaveFrameNode, WritesSixteenBitSamples) {
   TempDir tmp;
   const int fd = open((tmp / "out.raw").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
   ASSERT_GE(fd, 0);
   const Frame first{0.5f, 1.5f, -2.5f, 40000.0f}, second{7.0f, -7.0f};
   ToolboxRig rig("FDSaveFrame", parameters({{"LEAD_IN", intObject(1)}}),
               {{"FD", {intObject(fd)}}, {"OBJECT", {floats(first), floats(second)}}});
   // Only frame 1 is asked for, yet the file must hold both frames in order, so the node has to
   // catch up on the frame that was passed over.
   EXPECT_EQ(rig.frame(1), second);  // frame 0 is written first
   close(fd);
   // The lead-in is one frame as long as the first, four zeros. Then come the rounded and wrapped
   // samples of frame 0 and the two of frame 1, so frames may differ in length.
   EXPECT_EQ(readArray<std::int16_t>(tmp / "out.raw"), (std::vector<std::int16_t>{0, 0, 0, 0, 0, 2, -2, -25536, 7, -7}));

   const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
   ASSERT_GE(full, 0);
   expectRefused(
       [&] {
          ToolboxRig broken("FDSaveFrame", {}, {{"FD", {intObject(full)}}, {"OBJECT", {floats({1})}}});
          broken.out(0);
       },
       "Cannot write to the file descriptor: No space left on device");
   close(full);
}

namespace {

// The bytes of the WAV stream of a WavInputSound, read in blocks.
struct WavReads {
   std::vector<Bytes> blocks;
   bool ended = false;  // a read came back short
};

// Reads one block for each size and trims it to the bytes received, so a failed read leaves a
// short or empty last block. It stops there, because a stream in a failed state delivers nothing
// more.
WavReads readWav(IStream &stream, const std::vector<int> &sizes) {
   WavReads out;
   std::istream &in = stream;
   for (int n : sizes) {
      Bytes block(n);
      in.read(reinterpret_cast<char *>(block.data()), n);
      block.resize(static_cast<std::size_t>(in.gcount()));
      out.blocks.push_back(block);
      if (!in) {
         out.ended = true;
         break;
      }
   }
   return out;
}

ParameterSet fileName(const std::string &path) { return parameters({{"FILENAME", textObject(path)}}); }

}  // namespace

TEST(WavInputSoundNode, StreamsTheDataChunkAsSoxDoes) {
   TempDir tmp;
   for (const char *options : {"-r 16000 -c 1 -b 16", "-r 8000 -c 2 -b 8"}) {
      SCOPED_TRACE(options);
      runCommand(std::string("sox -n ") + options + " " + tmp / "f.wav" + " synth 0.05 sine 440");
      runCommand("sox " + tmp / "f.wav" + " -t raw " + tmp / "f.raw");
      const Bytes raw = readBytes(tmp / "f.raw");
      ToolboxRig rig("WavInputSound", fileName(tmp / "f.wav"));
      // Asks for exactly the size of the data, because the node loops and a longer read would not
      // show where the data ends.
      const WavReads got = readWav(object_cast<IStream>(rig.out(0)), {static_cast<int>(raw.size())});
      EXPECT_EQ(got.blocks.front(), raw);
      // The output is one stream object shared by all frame numbers, so its reading position is
      // shared too.
      EXPECT_EQ(rig.out(100).get(), rig.out(0).get());
   }
   expectRefused([&] { ToolboxRig("WavInputSound", fileName(tmp / "f.wav")).node().getOutput(1, 0); },
                 "Sound: Unknown output id");
}

// 1000 data bytes played as a loop, and a file whose data chunk is cut short.
TEST(WavInputSoundNode, LoopsOverTheData) {
   TempDir tmp;
   runCommand("sox -r 8000 -n -r 8000 -c 1 -b 16 " + tmp / "f.wav" + " synth 500s sine 440 vol 0.9");
   runCommand("sox " + tmp / "f.wav" + " -t raw " + tmp / "f.raw");
   const Bytes data = readBytes(tmp / "f.raw");
   ASSERT_EQ(data.size(), 1000u);
   // The expected loop: indices wrap at the end of the data, so slice(900, 300) is the last 100
   // bytes followed by the first 200.
   auto slice = [&](std::size_t from, std::size_t n) {
      Bytes b;
      for (std::size_t i = 0; i < n; ++i) b.push_back(data[(from + i) % data.size()]);
      return b;
   };
   ToolboxRig rig("WavInputSound", fileName(tmp / "f.wav"));
   IStream &stream = object_cast<IStream>(rig.out(0));
   // Four reads of 300 reach byte 1200, which is 200 in the second round, where the read of 250
   // starts. A request of 1001 exceeds the 1000 data bytes and yields nothing at all, ending the
   // stream instead of going round within one read.
   const WavReads got = readWav(stream, {300, 300, 300, 300, 250, 1001});
   EXPECT_EQ(got.blocks, (std::vector<Bytes>{slice(0, 300), slice(300, 300), slice(600, 300), slice(900, 300),
                                             slice(200, 250), {}}));
   EXPECT_TRUE(got.ended);

   Bytes cut = readBytes(tmp / "f.wav");
   // The header still announces 1000 data bytes but only 600 remain. The loop must use what is
   // really there: a read of 600 succeeds and one of 601 fails.
   cut.resize(cut.size() - 400);
   writeArray(tmp / "cut.wav", cut);
   ToolboxRig short_("WavInputSound", fileName(tmp / "cut.wav"));
   const WavReads part = readWav(object_cast<IStream>(short_.out(0)), {600, 601});
   EXPECT_EQ(part.blocks, (std::vector<Bytes>{slice(0, 600), {}}));
}

// A file that cannot be read stops the network when it starts, with the
// reader's reason, instead of giving frames of nothing.
TEST(WavInputSoundNode, AFileThatCannotBeReadIsRefused) {
   TempDir tmp;
   runCommand("sox -n -r 8000 -b 32 -e floating-point " + tmp / "float.wav" + " synth 0.01 sine 440");
   runCommand("sox -n -r 8000 -b 16 " + tmp / "good.wav" + " synth 0.01 sine 440");
   Bytes fourBits = readBytes(tmp / "good.wav");
   // The field has two bytes, low byte first, and holds 16 in good.wav, so changing this one byte
   // makes it 4.
   fourBits[34] = 4;  // bitsPerSample
   writeArray(tmp / "four.wav", fourBits);
   writeArray(tmp / "text.wav", Bytes{'h', 'e', 'l', 'l', 'o'});
   const struct {
      std::string file;
      std::string reason;
   } cases[] = {
       {tmp / "float.wav", "WavInputSound : formatType is not supported... Only PCM is. "},
       {tmp / "four.wav", "WavInputSound : bitsPerSample below 8 is not supported : 4"},
       {tmp / "text.wav", "WavInputSound : failed read RIFF chunk :  "},
       {tmp / "missing.wav", "WavInputSound : failed open file :  " + tmp / "missing.wav" + ": No such file or directory"},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.file);
      // The refusal is caught inside the capture, which separates the two channels: the general
      // message belongs on stderr and the reason only in the exception, so that it is not reported
      // twice.
      const std::string said = capturedStderr([&] {
         expectRefused([&] { ToolboxRig("WavInputSound", fileName(c.file)).out(0); }, c.reason);
      });
      EXPECT_NE(said.find("WavStreambuf : Initialization failed !"), std::string::npos) << said;
      EXPECT_EQ(said.find(c.reason), std::string::npos) << "said besides the refusal: " << said;
   }
}

namespace {

// DUMMY and MODE are left out when not asked for, so that the node's own defaults are tested
// instead of explicit values.
ParameterSet soundParameters(const std::string &device, bool dummy, const char *mode) {
   ParameterSet params = parameters({{"DEVICE", textObject(device)}, {"RATE", intObject(8000)}});
   if (dummy) params.add("DUMMY", boolObject(true));
   if (mode) params.add("MODE", textObject(mode));
   return params;
}

// The cast to a reference throws if the stream is not backed by an fd_streambuf. The descriptor
// still belongs to the stream, which has to outlive its use.
int descriptorOf(const ObjectRef &stream) {
   std::istream &in = object_cast<IOStream>(stream);
   return dynamic_cast<fd_streambuf &>(*in.rdbuf()).fd();
}

}  // namespace

TEST(SoundNode, OpensTheDeviceInTheAskedMode) {
   TempDir tmp;
   // The mask can only be read by setting it, so the second call puts the old value back.
   const mode_t mask = umask(0);
   umask(mask);
   const struct {
      const char *name;
      bool exists, dummy;
      const char *mode;
      int access;  // O_RDONLY, O_WRONLY or O_RDWR
   } cases[] = {
       {"created", false, true, nullptr, O_WRONLY}, {"other mode", false, true, "W", O_WRONLY},
       {"read", true, false, "R", O_RDONLY},        {"both", true, true, "RW", O_RDWR},
       {"write", true, false, nullptr, O_WRONLY},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      const std::string path = tmp / c.name;
      if (c.exists) writeArray(path, Bytes{1, 2, 3});
      ToolboxRig rig("Sound", soundParameters(path, c.dummy, c.mode));
      const ObjectRef stream = rig.out(0);
      EXPECT_EQ(rig.out(7).get(), stream.get());
      // stream is held in a local, so the descriptor stays open while its flags are examined.
      const int fd = descriptorOf(stream);
      EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, c.access);
      EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
      struct stat st;
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      if (!c.exists) {
         // The expected mode follows the caller's mask: 022 leaves 0644, while 077 leaves 0600.
         // Files that existed before keep the mode they were made with, so they are not checked.
         EXPECT_EQ(st.st_mode & 0777, 0644 & ~mask);
      }
   }
}

TEST(SoundNode, Refusals) {
   TempDir tmp;
   expectRefused([&] { ToolboxRig rig("Sound", soundParameters(tmp / "none", false, nullptr)); },
                 "Can't open sound device\n");
   expectRefused([&] { ToolboxRig rig("Sound", soundParameters(tmp / "none", true, "R")); },
                 "Can't open sound file\n" + tmp / "none" + ": No such file or directory");
   // Neither refusal may leave a file behind: without DUMMY a missing device is not created, and
   // with DUMMY mode R does not create one either.
   EXPECT_FALSE(std::filesystem::exists(tmp / "none"));
   // A WAV header would be read as samples; a file that only starts like
   // one, or a WAV file written over, is not refused.
   writeArray(tmp / "a.wav", Bytes{'R', 'I', 'F', 'F', 1, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
   // Eleven bytes, one short of the full "WAVE" mark, so this counts as raw samples and opens.
   writeArray(tmp / "riff.raw", Bytes{'R', 'I', 'F', 'F', 1, 0, 0, 0, 'W', 'A', 'V'});
   for (const char *mode : {"R", "RW"})
      expectRefused([&] { ToolboxRig rig("Sound", soundParameters(tmp / "a.wav", true, mode)); },
                    tmp / "a.wav" + " is a WAV file, not raw samples: read it with WavInputSound, or convert it with sox " +
                        tmp / "a.wav" + " -t raw out.raw");
   ToolboxRig("Sound", soundParameters(tmp / "riff.raw", true, "R")).out(0);
   // Comes after the refusals that need the header in a.wav. In mode W no samples are read, so the
   // header does not matter.
   ToolboxRig("Sound", soundParameters(tmp / "a.wav", true, "W")).out(0);
   expectRefused([&] { ToolboxRig("Sound", soundParameters(tmp / "x", true, nullptr)).node().getOutput(1, 0); },
                 "Sound: Unknown output id");
}
