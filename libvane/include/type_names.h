#ifndef NV_TYPE_NAMES_H
#define NV_TYPE_NAMES_H

#include <string>

namespace NV {

// A run-time type name (type_info::name()) as people read it: the name the
// type is registered under ("Vector<ObjectRef>", "int"), else the decoded
// C++ name without the namespace NV ("float", "Buffer const*"); the name
// itself when it cannot be decoded.
std::string readableTypeName(const std::string &runtimeName);

}  // namespace NV

#endif
