// Feeds arbitrary bytes to the generic object reader with the localisation
// toolbox's record types registered: the viewer reads source records from
// the network. Whatever is read is printed, converted to text and read back.
// Any reported failure is fine; crashes, leaks, hangs and huge allocations
// are not.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "SourceInfo.h"
#include "Vector.h"
#include "read_object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
   try {
      NV::ObjectRef o = NV::fuzz::readObject(std::string(reinterpret_cast<const char *>(data), size));
      std::ostringstream text;
      o->printOn(text);
      NV::fuzz::readObject(text.str());
      if (dynamic_cast<NV::SourceInfo *>(o.get())) NV::SourceInfoToStringConversion(o);
      o->clone();
   } catch (NV::BaseException *e) {
      delete e;
   }
   return 0;
}
