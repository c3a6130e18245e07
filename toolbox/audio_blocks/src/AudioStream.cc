#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "Stream.h"
#include "audio_node.h"
#include "dsp_codec.h"

namespace NV {

// Frames of OUTPUTLENGTH (or LENGTH) samples, ADVANCE samples apart, decoded
// from the raw samples of an open stream: a stream object, a FILE* or a file
// descriptor (STREAM_TYPE). NOT_EOF tells, frame by frame, whether the frame
// was read; at the end of the stream frames are zeros. Each frame goes on
// where the previous one stopped, so frames are computed in order.
class AudioStream : public BufferedNode {
 public:
   using EncodeType = dsp::Encoding;

 private:
   enum class StreamType { Fd, File, Stream };

   int inputID;
   int audioID;
   int notEofID;
   int length;
   int advance;
   EncodeType encoding = EncodeType::ULaw;
   int sampleBytes = 1;
   StreamType streamType = StreamType::Stream;
   bool rewind = false;
   std::vector<std::uint8_t> raw;  // one advance of raw samples

 public:
   AudioStream(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      audioID = addOutput("AUDIO");
      notEofID = addOutput("NOT_EOF");
      length = lengthParameter(*this, params, params.exist("OUTPUTLENGTH") ? "OUTPUTLENGTH" : "LENGTH");
      advance = params.exist("ADVANCE") ? lengthParameter(*this, params, "ADVANCE") : length;
      setEncoding(object_cast<String>(params.get("ENCODING")));
      if (params.exist("STREAM_TYPE")) {
         const std::string type = object_cast<String>(params.get("STREAM_TYPE"));
         if (type == "fd")
            streamType = StreamType::Fd;
         else if (type == "FILE")
            streamType = StreamType::File;
      }
      rewind = optionalParameter<bool>(params, "REWIND", false);
      inOrder = true;
   }

   void setEncoding(const std::string &name) {
      const std::optional<EncodeType> found = dsp::encodingFromName(name);
      if (!found) refuseFor(*this, "Invalid encoding: " + name);
      encoding = *found;
      sampleBytes = dsp::bytesPerSample(encoding);
      raw.resize(static_cast<std::size_t>(advance) * sampleBytes);
   }

   // Both outputs are computed together, so each keeps as many frames ahead
   // as either is read ahead. Every frame but the first reuses the tail of
   // the one before.
   void initialize() override {
      const int ahead = std::max(outputs[audioID].lookAhead, outputs[notEofID].lookAhead) + 1;
      outputs[audioID].lookAhead = ahead;
      outputs[notEofID].lookAhead = ahead;
      outputs[audioID].lookBack = std::max(outputs[audioID].lookBack, 1);
      BufferedNode::initialize();
   }

   void calculate(int, int count, Buffer &) override {
      Buffer &audio = *outputs[audioID].buffer;
      Buffer &notEof = *outputs[notEofID].buffer;
      ObjectRef stream = getInput(inputID, count);
      RCPtr<Vector<float>> frame = newFrame(length);
      bool read = false;
      if (count == 0) {
         if (encoding == EncodeType::Sphere) skipSphereHeader(stream);
         std::vector<std::uint8_t> first(static_cast<std::size_t>(length) * sampleBytes);
         read = readStream(first.data(), length, stream);
         if (read) dsp::decodeSamples(encoding, first, *frame);
      } else {
         const int kept = std::max(length - advance, 0);
         if (kept > 0) {
            const Vector<float> &previous = object_cast<Vector<float>>(audio.get(count - 1));
            std::copy(previous.begin() + advance, previous.end(), frame->begin());
         }
         read = readStream(raw.data(), advance, stream);
         const int fresh = std::min(advance, length);
         if (read) dsp::decodeSamples(encoding, raw, std::span<float>(*frame).subspan(length - fresh));
      }
      if (!read) std::fill(frame->begin(), frame->end(), 0.0f);
      audio[count] = frame;
      notEof[count] = read ? TrueObject : FalseObject;
   }

   // Reads count samples into destination; false at the end of the stream.
   bool readStream(std::uint8_t *destination, int count, const ObjectRef &stream) {
      const std::size_t n = static_cast<std::size_t>(count) * sampleBytes;
      char *bytes = reinterpret_cast<char *>(destination);
      switch (streamType) {
         case StreamType::Fd:
            return readDescriptor(dereference_cast<int>(stream), bytes, n);
         case StreamType::File:
            return readFile(dereference_cast<FILE *>(stream), bytes, n);
         case StreamType::Stream:
            return readStreamObject(object_cast<IStream>(stream), bytes, n);
      }
      return false;
   }

 private:
   // The NIST header: its length is on its second line.
   void skipSphereHeader(const ObjectRef &stream) {
      std::uint8_t lead[dsp::kSphereLeadBytes];
      if (!readStream(lead, dsp::kSphereLeadBytes, stream))
         refuseFor(*this, "Looks like an empty file");
      int left = dsp::sphereHeaderLength(lead) - dsp::kSphereLeadBytes;
      std::uint8_t scratch[1024];
      while (left > 0) {
         const int block = std::min(left, static_cast<int>(sizeof scratch));
         if (!readStream(scratch, block, stream)) refuseFor(*this, "Truncated SPHERE file");
         left -= block;
      }
   }

   [[noreturn]] void readFailure(const char *what) {
      refuseFor(*this, std::string("Cannot read the audio stream: ") + what);
   }

   // A pipe or a socket may answer fewer bytes than asked: only the end of
   // the stream (a read of nothing) stops the block short.
   bool readDescriptor(int fd, char *bytes, std::size_t n) {
      std::size_t got = 0;
      while (got < n) {
         const ssize_t r = ::read(fd, bytes + got, n - got);
         if (r < 0) {
            if (errno == EINTR) continue;
            readFailure(std::strerror(errno));
         }
         if (r == 0) break;
         got += static_cast<std::size_t>(r);
      }
      return got == n;
   }

   bool readFile(FILE *file, char *bytes, std::size_t n) {
      const std::size_t got = std::fread(bytes, 1, n, file);
      if (std::ferror(file)) readFailure("error on the FILE stream");
      return got == n;
   }

   bool readStreamObject(IStream &stream, char *bytes, std::size_t n) {
      std::istream &in = stream;
      const auto wanted = static_cast<std::streamsize>(n);
      in.read(bytes, wanted);
      if (in.bad()) readFailure("the stream failed");
      if (in.gcount() == wanted) return true;
      if (!rewind) return false;
      // Start again from the beginning; a stream that cannot go back, or
      // holds less than a block, has ended all the same.
      in.clear();
      in.seekg(0, std::ios::beg);
      if (in.fail()) {
         in.clear();
         return false;
      }
      in.read(bytes, wanted);
      const bool whole = in.gcount() == wanted;
      in.clear();
      return whole;
   }
};

static int dummy_initializer_forAudioStream =
    Node::addFactory("AudioStream", new NodeFactory<AudioStream>("AudioStream")) +
    Node::addXPM("AudioStream", nullptr);

}  // namespace NV
