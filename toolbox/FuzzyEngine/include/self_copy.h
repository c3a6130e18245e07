#ifndef NV_FUZZY_SELF_COPY_H
#define NV_FUZZY_SELF_COPY_H

#include "Vector.h"

namespace NV {

// What the function, set and rule nodes output every frame: a one-element
// list holding a fresh copy of the node, so consumers never share it.
inline ObjectRef selfCopyList(Object &node) {
   Vector<ObjectRef> *list = Vector<ObjectRef>::alloc(1);
   ObjectRef held(list);
   (*list)[0] = node.clone();
   return held;
}

}  // namespace NV

#endif
