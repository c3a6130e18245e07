#ifndef NV_FRAME_WRITER_H
#define NV_FRAME_WRITER_H

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "audio_node.h"
#include "dsp_codec.h"

namespace NV {

// Writes each float frame of "OBJECT" as raw integer samples of a fixed width
// to the destination on another input, and passes the frame on to "OUTPUT".
// LEAD_IN silent frames go first. Frames are written in order, each once.
class FrameWriter : public BufferedNode {
   int objectID;
   int destinationID;
   int leadIn;
   std::vector<std::uint8_t> bytes;

 protected:
   int sampleBytes = 2;  // bytes per sample, set by the writer's constructor

   // Writes all of bytes to destination, or fails.
   virtual void writeBytes(const ObjectRef &destination, std::span<const std::uint8_t> bytes) = 0;

 public:
   FrameWriter(std::string nodeName, const ParameterSet &params, const std::string &destination)
       : BufferedNode(std::move(nodeName), params) {
      addOutput("OUTPUT");
      destinationID = addInput(destination);
      objectID = addInput("OBJECT");
      inOrder = true;
      leadIn = optionalParameter<int>(params, "LEAD_IN", 0);
   }

   void calculate(int, int count, Buffer &out) override {
      ObjectRef object = getInput(objectID, count);
      ObjectRef destination = getInput(destinationID, count);
      const Vector<float> &frame = object_cast<Vector<float>>(object);
      bytes.resize(frame.size() * sampleBytes);
      if (count == 0 && leadIn > 0) {
         std::fill(bytes.begin(), bytes.end(), 0);
         for (int i = 0; i < leadIn; ++i) writeBytes(destination, bytes);
      }
      dsp::encodeSamples(frame, sampleBytes, bytes);
      writeBytes(destination, bytes);
      out[count] = object;
   }
};

}  // namespace NV

#endif
