// Feeds arbitrary bytes to an AudioStream node as the raw stream it reads:
// the first four bytes choose the encoding, the frame length, the advance and
// whether it rewinds; the rest is the stream. Frames are pulled until the
// stream ends (or a bounded number with rewinding). A refusal is fine;
// crashes, out-of-bounds reads and huge allocations are not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "Network.h"
#include "Stream.h"
#include "Vector.h"

namespace {

// The stream, the same object for every frame.
class StreamSource : public NV::Node {
   NV::ObjectRef stream;

 public:
   explicit StreamSource(const std::string &bytes)
       : Node("source", NV::ParameterSet()), stream(new NV::IStream(new std::istringstream(bytes), true)) {
      addOutput("OUTPUT");
   }
   NV::ObjectRef getOutput(int, int) override { return stream; }
};

constexpr const char *encodings[] = {"ULAW", "ALAW", "LIN8", "LIN16", "SPHERE"};
constexpr int maxFrames = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
   if (size < 4 || size > (1u << 16)) return 0;
   NV::ParameterSet params;
   params.add("ENCODING", NV::ObjectRef(new NV::String(encodings[data[0] % 5])));
   params.add("LENGTH", NV::ObjectRef(NV::NetCType<int>::alloc(data[1] % 64 + 1)));
   params.add("ADVANCE", NV::ObjectRef(NV::NetCType<int>::alloc(data[2] % 64 + 1)));
   params.add("STREAM_TYPE", NV::ObjectRef(new NV::String("stream")));
   params.add("REWIND", data[3] & 1 ? NV::TrueObject : NV::FalseObject);
   NV::Network net("MAIN", NV::ParameterSet());
   try {
      net.addNode(new StreamSource(std::string(reinterpret_cast<const char *>(data + 4), size - 4)));
      net.addNode("AudioStream", "audio", params);
      net.connect("source", "OUTPUT", "audio", "INPUT");
      net.declareOutput("AUDIO", "audio", "AUDIO");
      net.declareOutput("NOT_EOF", "audio", "NOT_EOF");
      net.request(0, NV::ParameterSet());
      net.request(1, NV::ParameterSet());
      net.initialize();
      for (int count = 0; count < maxFrames; count++) {
         const NV::ObjectRef frame = net.getOutput(0, count);
         if (NV::object_cast<NV::Vector<float>>(frame).size() != static_cast<std::size_t>(data[1] % 64 + 1))
            std::abort();
         if (!NV::dereference_cast<bool>(net.getOutput(1, count))) break;
      }
   } catch (NV::BaseException *e) {
      delete e;
   }
   return 0;
}
