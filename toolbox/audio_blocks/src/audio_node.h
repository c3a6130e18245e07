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

namespace NV {

// Throws a NodeException of node, frozen like the engine's own so that it
// outlives the node.
[[noreturn]] inline void refuseFor(Node &node, const std::string &message,
                                   std::source_location where = std::source_location::current()) {
   auto *e = new NodeException(&node, message, where.file_name(), static_cast<int>(where.line()));
   e->freeze();
   throw e;
}

// An int parameter that sizes frames or tables, so it is refused outside
// [minimum, dsp::kMaxLength] before anything is allocated from it.
inline int lengthParameter(Node &node, const ParameterSet &params, const std::string &name,
                           int minimum = 1,
                           std::source_location where = std::source_location::current()) {
   const int value = dereference_cast<int>(params.get(name));
   if (value < minimum || value > dsp::kMaxLength)
      refuseFor(node,
                name + " is " + std::to_string(value) + ", outside " + std::to_string(minimum) + " to " +
                    std::to_string(dsp::kMaxLength),
                where);
   return value;
}

// An optional bool parameter.
inline bool flagParameter(const ParameterSet &params, const std::string &name, bool absent) {
   return params.exist(name) ? dereference_cast<bool>(params.get(name)) : absent;
}

// An optional int parameter.
inline int intParameter(const ParameterSet &params, const std::string &name, int absent) {
   return params.exist(name) ? dereference_cast<int>(params.get(name)) : absent;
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

// A frame from the pool, with stale values. Nodes fill it before storing it
// in their buffer, so a failure half-way leaves no half-made frame behind.
inline RCPtr<Vector<float>> newFrame(std::size_t n) {
   return RCPtr<Vector<float>>(Vector<float>::alloc(n));
}

// A frame of length zeros with a one at index, refused for node with "Index
// out of range" unless 0 <= index < length.
inline RCPtr<Vector<float>> oneHot(Node &node, int length, double index,
                                   std::source_location where = std::source_location::current()) {
   // Compared as a double, so that no out-of-range value is converted to int.
   if (!(index >= 0.0 && index < length))
      refuseFor(node, "Index out of range", where);
   RCPtr<Vector<float>> y = newFrame(length);
   std::fill(y->begin(), y->end(), 0.0f);
   (*y)[static_cast<std::size_t>(index)] = 1.0f;
   return y;
}

// Runs f; a refusal of the kernels (a GeneralException) becomes a
// NodeException of node with the same message.
template <class F>
decltype(auto) asNodeFailure(Node &node, F &&f,
                             std::source_location where = std::source_location::current()) {
   try {
      return f();
   } catch (GeneralException *e) {
      const std::string message = e->getMessage();
      delete e;
      refuseFor(node, message, where);
   }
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

}  // namespace NV

#endif
