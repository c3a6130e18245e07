#ifndef NV_AUDIO_NODE_RIG_H
#define NV_AUDIO_NODE_RIG_H

// Drives node types of the built plug-in, loaded once per process, in the
// one-node rig.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Vector.h"
#include "nvtest.h"
#include "one_node_rig.h"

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

// A rig whose node type comes from the audio plug-in, loaded first.
class NodeRig : public OneNodeRig {
   static const std::string &loaded(const std::string &type) {
      audioToolboxTypes();
      return type;
   }

 public:
   NodeRig(const std::string &type, const ParameterSet &params, const Inputs &inputs = {})
       : OneNodeRig(loaded(type), params, inputs) {}
};

// A sample stream cut into frames of n values (the tail that does not fill a
// frame is dropped).
inline std::vector<ObjectRef> framed(const std::vector<float> &stream, std::size_t n) {
   std::vector<ObjectRef> frames;
   for (std::size_t at = 0; at + n <= stream.size(); at += n)
      frames.push_back(floats(std::vector<float>(stream.begin() + at, stream.begin() + at + n)));
   return frames;
}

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
