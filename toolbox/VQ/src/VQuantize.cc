/*
 * Finds the class of each frame and outputs that class's codeword in place of the frame.
 */
#include <algorithm>

#include "vq_node.h"

namespace NV {

// Replaces each frame by its nearest codeword.
class VQuantize : public VQApplyNode {
 public:
   VQuantize(std::string nodeName, const ParameterSet &params) : VQApplyNode(std::move(nodeName), params) {}

   void calculate(int, int count, Buffer &out) override {
      const Operands op = operands(count, FrameRule::SameAsCodeword);
      RCPtr<Vector<float>> output(Vector<float>::alloc(op.x.size()));
      const std::vector<float> &mean = op.vq[op.vq.getClassID(op.x.data(), nullptr)];
      // Copies as many values as the frame has; the rule given to operands ties that size to the
      // codeword's, which keeps the read inside mean.
      std::copy(mean.begin(), mean.begin() + op.x.size(), output->begin());
      out[count] = output;
   }
};

static int dummy_initializer_forVQuantize =
    Node::addFactory("VQuantize", new NodeFactory<VQuantize>("VQuantize")) + Node::addXPM("VQuantize", nullptr);

}  // namespace NV
