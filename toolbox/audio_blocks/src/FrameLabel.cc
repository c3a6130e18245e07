#include <cstdint>
#include <istream>

#include "Stream.h"
#include "audio_node.h"

namespace NV {

// One label per frame, read from a stream of segment records "first last
// label" (samples, inclusive) that follow each other without gap: a frame
// takes the label of the segment holding its sample count * FRAME_ADVANCE + 1.
class FrameLabel : public FrameNode {
   int advance;
   RCPtr<String> label;
   int segmentStart = -1;
   int segmentEnd = -1;

   void readSegment(int count) {
      const ObjectRef stream = getInput(inputID, count);
      std::istream &in = object_cast<IStream>(stream);
      label = RCPtr<String>(new String());
      // A record that does not follow the last one, or none at all, leaves
      // the frame without a label.
      if (!(in >> segmentStart) || segmentStart != static_cast<std::int64_t>(segmentEnd) + 1)
         refuseFor(*this, "Start and end label don't fit");
      if (!(in >> segmentEnd >> static_cast<std::string &>(*label)))
         refuseFor(*this, "Start and end label don't fit");
   }

 public:
   FrameLabel(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      inOrder = true;
      advance = lengthParameter(*this, params, "FRAME_ADVANCE", 0);
      label = RCPtr<String>(new String());
   }

   void reset() override {
      segmentStart = segmentEnd = -1;
      BufferedNode::reset();
   }

   void calculate(int, int count, Buffer &out) override {
      const std::int64_t sample = static_cast<std::int64_t>(count) * advance + 1;
      while (segmentEnd < sample) readSegment(count);
      out[count] = label;
   }
};

static int dummy_initializer_forFrameLabel =
    Node::addFactory("FrameLabel", new NodeFactory<FrameLabel>("FrameLabel")) +
    Node::addXPM("FrameLabel", nullptr);

}  // namespace NV
