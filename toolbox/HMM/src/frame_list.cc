/*
 * Collects the float pointers of a list of frames, in list order, checking each frame's length
 * before its pointer is kept.
 */
#include "frame_list.h"

namespace NV {

void checkFrameLength(Node &node, std::size_t length, std::size_t minLength) {
   node.rt_assert(length >= minLength,
                  "A frame of " + std::to_string(length) + " values is shorter than the model's " +
                      std::to_string(minLength),
                  __FILE__, __LINE__);
}

// The pointers borrow the frames' storage: they hold only while those frames live and are not
// resized.
std::vector<float *> framePointers(Node &node, const Vector<ObjectRef> &list, std::size_t minLength) {
   std::vector<float *> frames;
   frames.reserve(list.size());
   for (const ObjectRef &frameRef : list) {
      Vector<float> &frame = object_cast<Vector<float>>(frameRef);
      checkFrameLength(node, frame.size(), minLength);
      frames.push_back(frame.data());
   }
   return frames;
}

}  // namespace NV
