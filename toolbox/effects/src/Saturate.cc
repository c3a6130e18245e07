#include <string>

#include "BufferedNode.h"
#include "Vector.h"
#include "node_refusal.h"
#include "saturation.h"

namespace NV {

// Limits every sample of a frame to THRESHOLD by the curve SATURATION names.
class Saturate : public BufferedNode {
   int inputID;
   int outputID;
   float threshold;
   SaturationKind kind = SaturationKind::hard;

 public:
   Saturate(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      outputID = addOutput("OUTPUT");
      threshold = dereference_cast<float>(params.get("THRESHOLD"));
      // The curves divide by T and bound by it: only a positive one means
      // anything.
      if (!(threshold > 0.0f)) refuseFor(*this, "THRESHOLD must be above 0");
      if (params.exist("SATURATION")) {
         // Any other word clips hard.
         const std::string &word = object_cast<String>(params.get("SATURATION"));
         if (word == "tanh")
            kind = SaturationKind::tanh;
         else if (word == "atan")
            kind = SaturationKind::atan;
         else if (word == "soft4")
            kind = SaturationKind::soft4;
      }
   }

   void calculate(int, int count, Buffer &out) override {
      const ObjectRef inputRef = getInput(inputID, count);
      const Vector<float> &x = object_cast<Vector<float>>(inputRef);
      RCPtr<Vector<float>> y(Vector<float>::alloc(x.size()));
      saturateFrame(kind, threshold, x, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forSaturate =
    Node::addFactory("Saturate", new NodeFactory<Saturate>("Saturate")) + Node::addXPM("Saturate", nullptr);

}  // namespace NV
