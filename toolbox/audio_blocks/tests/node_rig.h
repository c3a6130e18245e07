#ifndef NV_AUDIO_NODE_RIG_H
#define NV_AUDIO_NODE_RIG_H

// Drives node types of the built plug-in: the library is loaded once per
// process, and each rig is a small network of one node fed by test sources.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Network.h"
#include "Vector.h"
#include "nvtest.h"

namespace NV::test {

inline const char *audioToolboxPath() { return AUDIO_TOOLBOX_DIR "/libaudio.tlb"; }

// Loads libaudio.tlb (never unloaded: the engine keeps its factories) and
// answers the node types that loading it registered, in registration order.
inline const std::vector<std::string> &audioToolboxTypes() {
   static const std::vector<std::string> added = [] {
      const std::size_t before = Node::nodeTypesInRegistrationOrder().size();
      if (!dlopen(audioToolboxPath(), RTLD_NOW | RTLD_LOCAL)) throw std::runtime_error(dlerror());
      const std::vector<std::string> after = Node::nodeTypesInRegistrationOrder();
      return std::vector<std::string>(after.begin() + static_cast<std::ptrdiff_t>(before), after.end());
   }();
   return added;
}

inline ObjectRef intObject(int v) { return ObjectRef(NetCType<int>::alloc(v)); }
inline ObjectRef floatObject(float v) { return ObjectRef(NetCType<float>::alloc(v)); }
inline ObjectRef boolObject(bool v) { return ObjectRef(NetCType<bool>::alloc(v)); }
inline ObjectRef textObject(const std::string &v) { return ObjectRef(new String(v)); }

inline ObjectRef floats(const std::vector<float> &values) {
   Vector<float> *v = Vector<float>::alloc(values.size());
   std::copy(values.begin(), values.end(), v->begin());
   return ObjectRef(v);
}

inline ObjectRef complexes(const std::vector<std::complex<float>> &values) {
   auto *v = Vector<std::complex<float>>::alloc(values.size());
   std::copy(values.begin(), values.end(), v->begin());
   return ObjectRef(v);
}

// A sample stream cut into frames of n values (the tail that does not fill a
// frame is dropped).
inline std::vector<ObjectRef> framed(const std::vector<float> &stream, std::size_t n) {
   std::vector<ObjectRef> frames;
   for (std::size_t at = 0; at + n <= stream.size(); at += n)
      frames.push_back(floats(std::vector<float>(stream.begin() + at, stream.begin() + at + n)));
   return frames;
}

inline std::vector<float> floatsOf(const ObjectRef &o) {
   const Vector<float> &v = object_cast<Vector<float>>(o);
   return {v.begin(), v.end()};
}

inline std::vector<std::complex<float>> complexesOf(const ObjectRef &o) {
   const auto &v = object_cast<Vector<std::complex<float>>>(o);
   return {v.begin(), v.end()};
}

inline ParameterSet parameters(std::initializer_list<std::pair<std::string, ObjectRef>> entries) {
   ParameterSet params;
   for (const auto &[name, value] : entries) params.add(name, value);
   return params;
}

// A parameter set, or a request, of int values only.
inline ParameterSet intParameters(std::initializer_list<std::pair<std::string, int>> entries) {
   ParameterSet params;
   for (const auto &[name, value] : entries) params.add(name, intObject(value));
   return params;
}

// Gives values[count] at frame count, and the last value after the end.
class FrameSource : public Node {
   std::vector<ObjectRef> values;

 public:
   FrameSource(std::string name, std::vector<ObjectRef> _values)
       : Node(std::move(name), ParameterSet()), values(std::move(_values)) {
      addOutput("OUTPUT");
   }
   ObjectRef getOutput(int, int count) override {
      return values.at(std::min<std::size_t>(static_cast<std::size_t>(count), values.size() - 1));
   }
};

// One node of the given type, named "node", its inputs fed by FrameSources,
// every output a terminal of the network in the node's order.
class NodeRig {
   Network net{"MAIN", ParameterSet()};
   Node *under;

 public:
   using Inputs = std::vector<std::pair<std::string, std::vector<ObjectRef>>>;

   NodeRig(const std::string &type, const ParameterSet &params, const Inputs &inputs = {}) {
      audioToolboxTypes();
      Node *node = under = net.addNode(type, "node", params);
      for (const auto &[input, values] : inputs) {
         net.addNode(new FrameSource("source " + input, values));
         net.connect("source " + input, "OUTPUT", "node", input);
      }
      const std::vector<std::string> outputs = node->getOutputNames();
      for (std::size_t k = 0; k < outputs.size(); ++k) {
         net.declareOutput(outputs[k], "node", outputs[k]);
         net.request(static_cast<int>(k), ParameterSet());
      }
      net.initialize();
   }

   Node &node() { return *under; }
   ObjectRef out(int count, int output = 0) { return net.getOutput(output, count); }
   std::vector<float> frame(int count, int output = 0) { return floatsOf(out(count, output)); }
   // Frames 0 to count - 1, joined.
   std::vector<float> joined(int count, int output = 0) {
      std::vector<float> all;
      for (int k = 0; k < count; ++k) {
         const std::vector<float> f = frame(k, output);
         all.insert(all.end(), f.begin(), f.end());
      }
      return all;
   }
};

// The frame a node of the given type makes of one input frame on INPUT.
inline std::vector<float> applied(const std::string &type, const ParameterSet &params, const ObjectRef &input) {
   NodeRig rig(type, params, {{"INPUT", {input}}});
   return rig.frame(0);
}

// f must fail with a NodeException of the rig's node carrying message (the
// engine may chain notes of its own around it).
template <class F>
void expectRefused(F &&f, const std::string &message) {
   const std::string text = thrownText(std::forward<F>(f));
   EXPECT_NE(text.find("Node node: " + message), std::string::npos) << text;
}

// Returns vectors of n NaNs to the pool, so that an element a node forgets to
// write shows up as NaN in the frame it takes next.
inline void poisonPool(std::size_t n) {
   std::vector<ObjectRef> held;
   for (int i = 0; i < 4; ++i) {
      Vector<float> *v = Vector<float>::alloc(n);
      std::fill(v->begin(), v->end(), std::numeric_limits<float>::quiet_NaN());
      held.emplace_back(v);
   }
}

}  // namespace NV::test

#endif
