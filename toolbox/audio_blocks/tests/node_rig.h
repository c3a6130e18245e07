#ifndef NV_AUDIO_NODE_RIG_H
#define NV_AUDIO_NODE_RIG_H

// What the audio node tests share beyond the toolbox rig of plugin.h.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Vector.h"
#include "plugin.h"

namespace NV::test {

inline const float qnan = std::numeric_limits<float>::quiet_NaN();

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
   ToolboxRig rig(type, params, {{"INPUT", {input}}});
   return rig.frame(0);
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
