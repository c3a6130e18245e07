#ifndef NV_HMM_MODEL_FRAMES_H
#define NV_HMM_MODEL_FRAMES_H

#include <cstddef>
#include <source_location>
#include <string>
#include <vector>

#include "frame_rows.h"

namespace NV {

inline std::string shorterThanModel(std::size_t length, std::size_t minLength) {
   return "A frame of " + std::to_string(length) + " values is shorter than the model's " + std::to_string(minLength);
}

// Refuses, for node, a frame shorter than the model that reads it.
inline void checkFrameLength(Node &node, std::size_t length, std::size_t minLength,
                             std::source_location where = std::source_location::current()) {
   if (length < minLength) refuseFor(node, shorterThanModel(length, minLength), where);
}

// The rows of the frames of list, each checked by checkFrameLength.
inline std::vector<float *> framePointers(Node &node, const Vector<ObjectRef> &list, std::size_t minLength,
                                          std::source_location where = std::source_location::current()) {
   return frameRows(
       node, list, minLength,
       [&](std::size_t, std::size_t length) { return shorterThanModel(length, minLength); },
       where);
}

}  // namespace NV

#endif
