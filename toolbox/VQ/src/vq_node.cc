#include "vq_node.h"

namespace NV {

int sizeParameter(Node &node, const ParameterSet &params, const std::string &name, int minimum) {
   const int value = dereference_cast<int>(params.get(name));
   node.construct_assert(value >= minimum && value <= kMaxVectorLength,
                         name + " is " + std::to_string(value) + ", outside " + std::to_string(minimum) +
                             " to " + std::to_string(kMaxVectorLength),
                         __FILE__, __LINE__);
   return value;
}

void checkCodebookSize(Node &node, const std::string &name, int size, bool binary) {
   const int limit = binary ? kMaxDoublings : kMaxMeans;
   node.rt_assert(size <= limit,
                  name + " is " + std::to_string(size) + ", above " + std::to_string(limit) +
                      (binary ? " doublings" : " means"),
                  __FILE__, __LINE__);
}

int levelsParameter(Node &node, const ParameterSet &params) {
   const int levels = dereference_cast<int>(params.get("LEVELS"));
   node.construct_assert(levels <= kMaxLevels,
                         "LEVELS is " + std::to_string(levels) + ", above " + std::to_string(kMaxLevels), __FILE__,
                         __LINE__);
   return levels;
}

std::vector<float *> framePointers(Node &node, const Vector<ObjectRef> &list, std::size_t minLength,
                                   const std::string &what) {
   std::vector<float *> data;
   data.reserve(list.size());
   for (const ObjectRef &frameRef : list) {
      Vector<float> &frame = object_cast<Vector<float>>(frameRef);
      node.rt_assert(frame.size() >= minLength,
                     "A frame of " + what + " is shorter than " + std::to_string(minLength), __FILE__, __LINE__);
      data.push_back(frame.data());
   }
   return data;
}

std::size_t firstFrameLength(Node &node, const Vector<ObjectRef> &list, const std::string &what) {
   node.rt_assert(!list.empty(), what + " holds no frame", __FILE__, __LINE__);
   return object_cast<Vector<float>>(list[0]).size();
}

bool binaryParameter(const ParameterSet &params) {
   return params.exist("BINARY") ? dereference_cast<bool>(params.get("BINARY")) : false;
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
   const std::string fault = vq.fault();
   rt_assert(fault.empty(), fault, __FILE__, __LINE__);
   const std::size_t length = vq.getLength();
   if (rule == FrameRule::AtLeastCodeword)
      rt_assert(x.size() >= length, "Input frame shorter than the codewords", __FILE__, __LINE__);
   if (rule == FrameRule::SameAsCodeword)
      rt_assert(x.size() == length, "Input frame not of the codewords' length", __FILE__, __LINE__);
   return {vqRef, frameRef, vq, x};
}

VQTrainNode::VQTrainNode(std::string nodeName, const ParameterSet &params)
    : BufferedNode(std::move(nodeName), params) {
   outputID = addOutput("OUTPUT");
   framesID = addInput("FRAMES");
}

void VQTrainNode::calculate(int, int count, Buffer &out) {
   const bool binary = binaryParameter(parameters);
   std::cerr << "getting frames..." << std::endl;
   ObjectRef framesRef = getInput(framesID, count);
   std::cerr << "got frames..." << std::endl;
   const Vector<ObjectRef> &frames = object_cast<Vector<ObjectRef>>(framesRef);
   rt_assert(!frames.empty(), "No frames to train on", __FILE__, __LINE__);
   std::vector<float *> data;
   data.reserve(frames.size());
   for (const ObjectRef &frame : frames) data.push_back(object_cast<Vector<float>>(frame).data());
   const std::size_t length = object_cast<Vector<float>>(frames[0]).size();
   for (const ObjectRef &frame : frames)
      rt_assert(object_cast<Vector<float>>(frame).size() == length, "Training frames of unequal lengths",
                __FILE__, __LINE__);
   std::cerr << "training..." << std::endl;
   ObjectRef model = train(data, static_cast<int>(length), binary);
   std::cerr << "training complete." << std::endl;
   out[count] = model;
}

}  // namespace NV
