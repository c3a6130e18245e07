#ifndef NV_HMM_FRAME_LIST_H
#define NV_HMM_FRAME_LIST_H

#include <cstddef>
#include <string>
#include <vector>

#include "Node.h"
#include "Vector.h"

namespace NV {

// The first values of the float frames of list, each refused when shorter
// than minLength: the models read that many floats of every frame.
std::vector<float *> framePointers(Node &node, const Vector<ObjectRef> &list, std::size_t minLength);

// Refuses a frame shorter than the model that reads it.
void checkFrameLength(Node &node, std::size_t length, std::size_t minLength);

}  // namespace NV

#endif
