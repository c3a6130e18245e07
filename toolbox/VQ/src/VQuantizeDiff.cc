/*
 * Follows a signal by quantising its steps: the previous output is subtracted from the frame, and
 * the codeword nearest to that change is added back. Because prev carries over from one call to
 * the next, results depend on the order of the frames, and the constructor sets inOrder for that
 * reason.
 */
#include "vq_node.h"

namespace NV {

// Differential quantisation: each output is the previous one plus the
// codeword nearest to the change since it.
class VQuantizeDiff : public VQApplyNode {
   int length;
   std::vector<float> prev;
   std::vector<float> change;

 public:
   VQuantizeDiff(std::string nodeName, const ParameterSet &params) : VQApplyNode(std::move(nodeName), params) {
      length = boundedParameter(*this, parameters, "LENGTH", 1, kMaxVectorLength);
      // Starting from zeros, the first frame is quantised as it stands.
      prev.assign(length, 0.0f);
      change.resize(length);
      inOrder = true;
   }

   void calculate(int, int count, Buffer &out) override {
      const Operands op = operands(count, FrameRule::SameAsCodeword);
      if (op.x.size() != static_cast<std::size_t>(length)) refuseFor(*this, "Input frame not of LENGTH");
      RCPtr<Vector<float>> output(Vector<float>::alloc(length));
      for (int j = 0; j < length; j++) change[j] = op.x[j] - prev[j];
      const std::vector<float> &mean = op.vq[op.vq.getClassID(change.data(), nullptr)];
      for (int j = 0; j < length; j++) (*output)[j] = mean[j] + prev[j];
      // Keeps the output, not the input, so that quantisation error is corrected later: if input 5
      // came out as 4, a following 6 gives a change of 2, not 1.
      std::copy(output->begin(), output->end(), prev.begin());
      out[count] = output;
   }
};

static int dummy_initializer_forVQuantizeDiff =
    Node::addFactory("VQuantizeDiff", new NodeFactory<VQuantizeDiff>("VQuantizeDiff")) +
    Node::addXPM("VQuantizeDiff", nullptr);

}  // namespace NV
