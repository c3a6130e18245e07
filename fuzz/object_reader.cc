// Feeds arbitrary bytes to the generic object reader, text and binary forms,
// with every type the engine registers. Whatever is read is printed, written
// and read back from both forms, so the writers meet odd values too. Any
// reported failure is fine; crashes, leaks, hangs and huge allocations are not.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "read_object.h"

namespace {

using NV::fuzz::readObject;

void rereadOwnForms(const NV::ObjectRef &o) {
   std::ostringstream text, binary;
   o->printOn(text);
   o->prettyPrint(text);
   readObject(text.str());
   o->serialize(binary);
   readObject(binary.str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
   try {
      NV::ObjectRef o = readObject(std::string(reinterpret_cast<const char *>(data), size));
      o->clone();
      rereadOwnForms(o);
   } catch (NV::BaseException *e) {
      delete e;
   }
   return 0;
}
