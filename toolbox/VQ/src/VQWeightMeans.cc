/*
 * Passes the incoming class weights to the quantiser's weightMeans, which fills the output frame.
 */
#include "vq_node.h"

namespace NV {

// Turns class weights back into a frame: the weighted mean of the codewords.
class VQWeightMeans : public VQApplyNode {
   int outputLength;

 public:
   VQWeightMeans(std::string nodeName, const ParameterSet &params) : VQApplyNode(std::move(nodeName), params) {
      outputLength = boundedParameter(*this, parameters, "OUTPUTLENGTH", 0, kMaxVectorLength);
   }

   void calculate(int, int count, Buffer &out) override {
      // The input holds one weight per class, so its length has nothing to do with that of a
      // codeword.
      const Operands op = operands(count, FrameRule::AnyLength);
      // The codeword length is known only once a quantiser arrives, so this check cannot move to
      // the constructor.
      if (outputLength > op.vq.getLength()) refuseFor(*this, "OUTPUTLENGTH is longer than the codewords");
      RCPtr<Vector<float>> output(Vector<float>::alloc(outputLength));
      op.vq.weightMeans(op.x, *output);
      out[count] = output;
   }
};

static int dummy_initializer_forVQWeightMeans =
    Node::addFactory("VQWeightMeans", new NodeFactory<VQWeightMeans>("VQWeightMeans")) +
    Node::addXPM("VQWeightMeans", nullptr);

}  // namespace NV
