// Feeds arbitrary bodies to the matrix readers: the first byte picks the text
// or the binary form, the rest follows the type word.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "Matrix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
   if (size == 0) return 0;
   std::string form = (data[0] & 1) ? "{Matrix<float>\n|" : "<Matrix<float> ";
   form.append(reinterpret_cast<const char *>(data + 1), size - 1);
   std::istringstream in(form);
   NV::ObjectRef matrix;
   try {
      in >> matrix;
      std::ostringstream out;
      matrix->printOn(out);
      matrix->serialize(out);
   } catch (NV::BaseException *e) {
      delete e;
   }
   return 0;
}
