#ifndef NV_AUDIO_NODE_H
#define NV_AUDIO_NODE_H

// What the audio toolbox's node classes share: reading their parameters,
// making output frames, and turning the kernels' refusals into failures of
// the node.

#include <algorithm>
#include <source_location>
#include <span>
#include <string>
#include <utility>

#include "BufferedNode.h"
#include "Vector.h"
#include "dsp_check.h"
#include "node_parameters.h"
#include "node_refusal.h"

namespace NV {

// An int parameter that sizes frames or tables, refused outside
// [minimum, dsp::kMaxLength].
inline int lengthParameter(Node &node, const ParameterSet &params, const std::string &name, int minimum = 1,
                           std::source_location where = std::source_location::current()) {
   return boundedParameter(node, params, name, minimum, dsp::kMaxLength, where);
}

// How far a node reaches around the current frame, from a LOOKBACK or
// LOOKAHEAD parameter: the engine keeps that many frames.
inline int reachParameter(Node &node, const ParameterSet &params, const std::string &name,
                          std::source_location where = std::source_location::current()) {
   return boundedParameter(
       node, params, name, 0, maxRequestFrames, [&](int) { return name + " out of range"; }, where);
}

// A float frame taken from an input, held for as long as it is read.
class InputFrame {
   ObjectRef held;
   const Vector<float> *frame;

 public:
   explicit InputFrame(ObjectRef ref)
       : held(std::move(ref)), frame(&object_cast<Vector<float>>(held)) {}
   const Vector<float> &operator*() const { return *frame; }
   const Vector<float> *operator->() const { return frame; }
};

// A neighbouring frame that may be absent (before the first frame, or when
// the node does not continue across frames): an empty view then.
class NeighbourFrame {
   ObjectRef held;
   std::span<const float> view;

 public:
   NeighbourFrame() = default;
   explicit NeighbourFrame(ObjectRef ref) : held(std::move(ref)), view(object_cast<Vector<float>>(held)) {}
   std::span<const float> operator*() const { return view; }
};

// A frame from the pool, with stale values. Nodes fill it before storing it
// in their buffer, so a failure half-way leaves no half-made frame behind.
inline RCPtr<Vector<float>> newFrame(std::size_t n) {
   return RCPtr<Vector<float>>(Vector<float>::alloc(n));
}

// Refuses, for node, a frame shorter than the length a transform reads.
inline void requireFrameLength(Node &node, const Vector<float> &frame, int length,
                               std::source_location where = std::source_location::current()) {
   if (frame.size() < static_cast<std::size_t>(length)) refuseFor(node, "Input frame shorter than LENGTH", where);
}

// Refuses, for node, a frame of another length than expected, with message
// followed by both lengths.
inline void requireFrameSize(Node &node, const Vector<float> &frame, std::size_t expected, const std::string &message,
                             std::source_location where = std::source_location::current()) {
   if (frame.size() != expected)
      refuseFor(node,
                message + ": got " + std::to_string(frame.size()) + " values, expected " + std::to_string(expected),
                where);
}

// The index range START to END (inclusive) of a node; START may not be
// negative.
struct IndexRange {
   int first;
   int last;
};

inline IndexRange rangeParameters(Node &node, const ParameterSet &params,
                                  std::source_location where = std::source_location::current()) {
   const IndexRange range{dereference_cast<int>(params.get("START")), dereference_cast<int>(params.get("END"))};
   if (range.first < 0) refuseFor(node, "START must not be negative", where);
   return range;
}

// The common shape: one input "INPUT", one output "OUTPUT".
class FrameNode : public BufferedNode {
 protected:
   int inputID;
   int outputID;

 public:
   FrameNode(std::string nodeName, const ParameterSet &params)
       : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      outputID = addOutput("OUTPUT");
   }
};

// Two inputs, named by the node type, and one output "OUTPUT".
class FramePair : public BufferedNode {
 protected:
   int firstID;
   int secondID;

 public:
   FramePair(std::string nodeName, const ParameterSet &params, const std::string &first, const std::string &second)
       : BufferedNode(std::move(nodeName), params) {
      firstID = addInput(first);
      secondID = addInput(second);
      addOutput("OUTPUT");
   }
};

// A frame of LENGTH zeros with a one at an index taken from the input.
class OneHotNode : public FrameNode {
   int length;

 protected:
   // Refused with "Index out of range" unless 0 <= index < LENGTH; compared
   // as a double, so that no value outside int is ever converted.
   RCPtr<Vector<float>> oneHot(double index) {
      if (!(index >= 0.0 && index < length)) refuseFor(*this, "Index out of range");
      RCPtr<Vector<float>> y = newFrame(length);
      std::fill(y->begin(), y->end(), 0.0f);
      (*y)[static_cast<std::size_t>(index)] = 1.0f;
      return y;
   }

 public:
   OneHotNode(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      length = lengthParameter(*this, params, "LENGTH", 0);
   }
};

// One float frame in, one of the same length out, element by element.
class FrameMap : public FrameNode {
 protected:
   virtual void apply(std::span<const float> in, std::span<float> out) = 0;

 public:
   using FrameNode::FrameNode;

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      RCPtr<Vector<float>> y = newFrame(x->size());
      apply(*x, *y);
      out[count] = y;
   }
};

// One float frame in, one number out, as a frame of one element or as a
// float scalar.
class FrameMeasure : public FrameNode {
 public:
   enum class Form { Frame, Scalar };

 protected:
   Form form;

   virtual float measure(std::span<const float> x) = 0;

 public:
   FrameMeasure(std::string nodeName, const ParameterSet &params, Form _form)
       : FrameNode(std::move(nodeName), params), form(_form) {}

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      const float value = measure(*x);
      if (form == Form::Scalar) {
         out[count] = ObjectRef(NetCType<float>::alloc(value));
      } else {
         RCPtr<Vector<float>> y = newFrame(1);
         (*y)[0] = value;
         out[count] = y;
      }
   }
};

// A plain node that hands out one stream object, made by initialize, at
// every frame.
class StreamSource : public Node {
   int outputID;

 protected:
   ObjectRef stream;

 public:
   StreamSource(std::string nodeName, const ParameterSet &params) : Node(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
   }

   ObjectRef getOutput(int output_id, int) override {
      if (output_id != outputID) refuseFor(*this, "Sound: Unknown output id");
      return stream;
   }
};

}  // namespace NV

#endif
