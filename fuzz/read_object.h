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

// Runs one step of a target; failures of one step are expected, and the
// next step still runs.
template <class F>
void attempt(F step) {
   try {
      step();
   } catch (BaseException *e) {
      delete e;
   }
}

// Prints o and reads the text back.
inline void rereadPrint(const ObjectRef &o) {
   std::ostringstream text;
   o->printOn(text);
   readObject(text.str());
}

}  // namespace NV::fuzz

#endif
