#include <iostream>

#include "FrameWriter.h"
#include "Stream.h"
#include "system_reason.h"

namespace NV {

// Writes frames to the output stream on DEVICE as raw samples of SAMPLE_SIZE
// bits in the machine's byte order.
class WriteAudio : public FrameWriter {
 public:
   WriteAudio(std::string nodeName, const ParameterSet &params)
       : FrameWriter(std::move(nodeName), params, "DEVICE") {
      // 8, 16 or 32 bits; anything below 8 is taken as 8.
      const int bits = dereference_cast<int>(params.get("SAMPLE_SIZE"));
      if (bits / 8 == 0) {
         std::cerr << "WriteAudio : SAMPLE_SIZE must be greater than 7. Using 8 instead..." << std::endl;
         sampleBytes = 1;
      } else {
         if (bits != 8 && bits != 16 && bits != 32)
            refuseFor(*this, "SAMPLE_SIZE must be 8, 16 or 32, not " + std::to_string(bits));
         sampleBytes = bits / 8;
      }
   }

 protected:
   // Flushed at once, so that a failure shows at the frame that met it.
   void writeBytes(const ObjectRef &destination, std::span<const std::uint8_t> bytes) override {
      std::ostream &out = object_cast<OStream>(destination);
      errno = 0;
      out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      out.flush();
      if (!out.good()) refuseFor(*this, "Cannot write to the output stream" + systemReason());
   }
};

static int dummy_initializer_forWriteAudio =
    Node::addFactory("WriteAudio", new NodeFactory<WriteAudio>("WriteAudio")) + Node::addXPM("WriteAudio", nullptr);

}  // namespace NV
