#ifndef NV_ONE_NODE_RIG_H
#define NV_ONE_NODE_RIG_H

// Drives one node of a registered type in a small network of this process,
// its inputs fed by test sources, so that frames can be asked for directly.

#include <algorithm>
#include <complex>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Network.h"
#include "Vector.h"
#include "nvtest.h"

namespace NV::test {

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

// Gives values[count] at frame count, and the last value after the end;
// counts the frames it is asked for.
class FrameSource : public Node {
   std::vector<ObjectRef> values;
   int asked = 0;

 public:
   FrameSource(std::string name, std::vector<ObjectRef> _values)
       : Node(std::move(name), ParameterSet()), values(std::move(_values)) {
      addOutput("OUTPUT");
   }
   ObjectRef getOutput(int, int count) override {
      asked++;
      return values.at(std::min<std::size_t>(static_cast<std::size_t>(count), values.size() - 1));
   }
   int pulls() const { return asked; }
};

// One node of the given type, named "node", its inputs fed by FrameSources,
// every output a terminal of the network in the node's order.
class OneNodeRig {
   Network net{"MAIN", ParameterSet()};
   Node *under;
   std::vector<std::pair<std::string, FrameSource *>> sources;

 public:
   using Inputs = std::vector<std::pair<std::string, std::vector<ObjectRef>>>;

   OneNodeRig(const std::string &type, const ParameterSet &params, const Inputs &inputs = {}) {
      Node *node = under = net.addNode(type, "node", params);
      for (const auto &[input, values] : inputs) {
         sources.emplace_back(input, new FrameSource("source " + input, values));
         net.addNode(sources.back().second);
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
   // The source feeding input.
   const FrameSource &source(const std::string &input) const {
      for (const auto &[name, s] : sources)
         if (name == input) return *s;
      throw std::out_of_range("no source for " + input);
   }
   void reset() { net.reset(); }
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

// f must fail with a NodeException of the rig's node carrying message (the
// engine may chain notes of its own around it).
template <class F>
void expectRefused(F &&f, const std::string &message) {
   const std::string text = thrownText(std::forward<F>(f));
   EXPECT_NE(text.find("Node node: " + message), std::string::npos) << text;
}

}  // namespace NV::test

#endif
