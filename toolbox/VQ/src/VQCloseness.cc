#include <cmath>

#include "vq_node.h"

namespace NV {

// Soft membership of each frame in every class: exp(-distance), normalised.
class VQCloseness : public VQApplyNode {
 public:
   VQCloseness(std::string nodeName, const ParameterSet &params) : VQApplyNode(std::move(nodeName), params) {}

   void calculate(int, int count, Buffer &out) override {
      const Operands op = operands(count, FrameRule::AtLeastCodeword);
      RCPtr<Vector<float>> output(Vector<float>::alloc(op.vq.nbClasses()));
      Vector<float> &closeness = *output;
      op.vq.calcDist(op.x.data(), closeness.data());
      // Ten times the smallest normal float: all zeros, not NaN, when every
      // exponential underflows.
      float s = 1.1754944e-37f;
      for (float &v : closeness) {
         v = expf(-v);
         s = s + v;
      }
      for (float &v : closeness) v /= s;
      out[count] = output;
   }
};

static int dummy_initializer_forVQCloseness =
    Node::addFactory("VQCloseness", new NodeFactory<VQCloseness>("VQCloseness")) +
    Node::addXPM("VQCloseness", nullptr);

}  // namespace NV
