#ifndef NV_NNET_PATTERNS_H
#define NV_NNET_PATTERNS_H

#include <string>
#include <vector>

#include "Node.h"
#include "Vector.h"

namespace NV {

// The first values of the Vector<float> patterns of a training input (a
// Vector<ObjectRef>). Each pattern must hold at least length values, since
// the network reads that many through each pointer; the input value must
// outlive the list.
inline std::vector<float *> patternList(Node *node, const ObjectRef &value, int length, const std::string &input) {
   Vector<ObjectRef> &elements = object_cast<Vector<ObjectRef>>(value);
   std::vector<float *> list;
   list.reserve(elements.size());
   for (std::size_t p = 0; p < elements.size(); p++) {
      Vector<float> &pattern = object_cast<Vector<float>>(elements[p]);
      if (pattern.size() < static_cast<std::size_t>(length))
         throw new NodeException(node,
                                 input + " pattern " + std::to_string(p) + " holds " + std::to_string(pattern.size()) +
                                     " values, the network needs " + std::to_string(length),
                                 __FILE__, __LINE__);
      list.push_back(pattern.data());
   }
   return list;
}

// Input and output lists must describe the same, non-empty set of patterns.
inline void checkPatternCounts(Node *node, const std::vector<float *> &tin, const std::vector<float *> &tout) {
   if (tin.size() != tout.size())
      throw new NodeException(node,
                              "TRAIN_IN holds " + std::to_string(tin.size()) + " patterns and TRAIN_OUT " +
                                  std::to_string(tout.size()),
                              __FILE__, __LINE__);
   if (tin.empty()) throw new NodeException(node, "The training set is empty", __FILE__, __LINE__);
}

}  // namespace NV

#endif
