/*
 * Supplies the steps that applying and training nodes share. operands() fetches a codebook and a
 * frame and checks them against each other, and VQTrainNode::calculate() turns a list of frames
 * into a model through the train() of a derived class. Both read their inputs at the requested
 * count and refuse unfit data before it is used. calculate() does not bound the model's size
 * itself: a derived train() has to do that before it builds.
 */
#include "vq_node.h"

#include <iostream>

namespace NV {

void checkCodebookSize(Node &node, const std::string &name, int size, bool binary, std::source_location where) {
   // With binary the size counts doublings, so 16 passes and stands for 1 << 16 = 65536 means,
   // while 17 is refused.
   const int limit = binary ? kMaxDoublings : kMaxMeans;
   if (size > limit)
      refuseFor(node,
                name + " is " + std::to_string(size) + ", above " + std::to_string(limit) +
                    (binary ? " doublings" : " means"),
                where);
}

int levelsParameter(Node &node, const ParameterSet &params, std::source_location where) {
   return cappedParameter(node, params, "LEVELS", kMaxLevels, where);
}

VQApplyNode::VQApplyNode(std::string nodeName, const ParameterSet &params)
    : BufferedNode(std::move(nodeName), params) {
   inputID = addInput("INPUT");
   vqID = addInput("VQ");
   outputID = addOutput("OUTPUT");
}

VQApplyNode::Operands VQApplyNode::operands(int count, FrameRule rule) {
   ObjectRef vqRef = getInput(vqID, count);
   ObjectRef frameRef = getInput(inputID, count);
   const KMeans &vq = object_cast<KMeans>(vqRef);
   const Vector<float> &x = object_cast<Vector<float>>(frameRef);
   // A negative length is one of the faults, so this check comes before the length becomes an
   // unsigned size, where -1 would turn into a huge number.
   const std::string fault = vq.fault();
   if (!fault.empty()) refuseFor(*this, fault);
   const std::size_t length = vq.getLength();
   if (rule == FrameRule::AtLeastCodeword)
      if (x.size() < length) refuseFor(*this, "Input frame shorter than the codewords");
   if (rule == FrameRule::SameAsCodeword)
      if (x.size() != length) refuseFor(*this, "Input frame not of the codewords' length");
   return {vqRef, frameRef, vq, x};
}

VQTrainNode::VQTrainNode(std::string nodeName, const ParameterSet &params)
    : BufferedNode(std::move(nodeName), params) {
   outputID = addOutput("OUTPUT");
   framesID = addInput("FRAMES");
}

void VQTrainNode::calculate(int, int count, Buffer &out) {
   const bool binary = optionalParameter<bool>(parameters, "BINARY", false);
   std::cerr << "getting frames..." << std::endl;
   ObjectRef framesRef = getInput(framesID, count);
   std::cerr << "got frames..." << std::endl;
   const Vector<ObjectRef> &frames = object_cast<Vector<ObjectRef>>(framesRef);
   const std::size_t length = commonFrameLength(*this, frames, "No frames to train on", "Training frames of unequal lengths");
   const std::vector<float *> data = frameRows(frames);
   std::cerr << "training..." << std::endl;
   // data holds pointers to the frames' rows, so framesRef stays in scope until train() returns.
   ObjectRef model = train(data, static_cast<int>(length), binary);
   std::cerr << "training complete." << std::endl;
   out[count] = model;
}

}  // namespace NV
