#ifndef NV_FRAME_ROWS_H
#define NV_FRAME_ROWS_H

// Frame lists (a Vector<ObjectRef> of Vector<float>, as a training node
// takes them) read as rows: the first value of every frame, which the models
// read through a pointer. A model reads a fixed count of values from every
// row, so every frame is checked to hold that many first.

#include <cstddef>
#include <source_location>
#include <string>
#include <vector>

#include "Node.h"
#include "Vector.h"
#include "node_refusal.h"

namespace NV {

// The rows of list, each frame refused for node with tooShort(index, size)
// when it holds fewer than minLength values. The list must outlive the rows.
template <class Message>
std::vector<float *> frameRows(Node &node, const Vector<ObjectRef> &list, std::size_t minLength, Message tooShort,
                               std::source_location where = std::source_location::current()) {
   std::vector<float *> rows;
   rows.reserve(list.size());
   for (std::size_t index = 0; index < list.size(); index++) {
      Vector<float> &frame = object_cast<Vector<float>>(list[index]);
      if (frame.size() < minLength) refuseFor(node, tooShort(index, frame.size()), where);
      rows.push_back(frame.data());
   }
   return rows;
}

// The rows of list, whose lengths the caller has checked.
inline std::vector<float *> frameRows(const Vector<ObjectRef> &list) {
   std::vector<float *> rows;
   rows.reserve(list.size());
   for (const ObjectRef &frame : list) rows.push_back(object_cast<Vector<float>>(frame).data());
   return rows;
}

// The length of the first frame of list, which is refused with empty when it
// holds no frame.
inline std::size_t firstFrameLength(Node &node, const Vector<ObjectRef> &list, const std::string &empty,
                                    std::source_location where = std::source_location::current()) {
   if (list.empty()) refuseFor(node, empty, where);
   return object_cast<Vector<float>>(list[0]).size();
}

// The length all frames of list share; refused with empty when it holds no
// frame and with unequal when two lengths differ.
inline std::size_t commonFrameLength(Node &node, const Vector<ObjectRef> &list, const std::string &empty,
                                     const std::string &unequal,
                                     std::source_location where = std::source_location::current()) {
   const std::size_t length = firstFrameLength(node, list, empty, where);
   for (const ObjectRef &frame : list)
      if (object_cast<Vector<float>>(frame).size() != length) refuseFor(node, unequal, where);
   return length;
}

}  // namespace NV

#endif
