/*
 * Looks up the class of one frame and passes the number on as a float vector of length 1.
 */
#include "vq_node.h"

namespace NV {

// The class number of each frame, as a one-element frame.
class VQClass : public VQApplyNode {
 public:
   VQClass(std::string nodeName, const ParameterSet &params) : VQApplyNode(std::move(nodeName), params) {}

   void calculate(int, int count, Buffer &out) override {
      // The search reads a codeword's length of values, so longer frames are fine and their tail
      // is ignored.
      const Operands op = operands(count, FrameRule::AtLeastCodeword);
      RCPtr<Vector<float>> output(Vector<float>::alloc(1));
      (*output)[0] = static_cast<float>(op.vq.getClassID(op.x.data(), nullptr));
      out[count] = output;
   }
};

static int dummy_initializer_forVQClass =
    Node::addFactory("VQClass", new NodeFactory<VQClass>("VQClass")) + Node::addXPM("VQClass", nullptr);

}  // namespace NV
