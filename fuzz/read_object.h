#ifndef NV_FUZZ_READ_OBJECT_H
#define NV_FUZZ_READ_OBJECT_H

#include <sstream>
#include <string>

#include "ObjectParser.h"

namespace NV::fuzz {

// One object, text or binary form, with the generic reader.
inline ObjectRef readObject(const std::string &text) {
   std::istringstream in(text);
   ObjectRef o;
   in >> o;
   return o;
}

}  // namespace NV::fuzz

#endif
