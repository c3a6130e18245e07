// Feeds arbitrary bytes to the matrix packet reader, in pieces of a size the
// first byte picks, packet after packet; the same bytes also go to the
// matrix text reader as the body of a text form.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "jitter_wire.h"
#include "read_object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
   if (size == 0) return 0;
   const std::size_t step = data[0] % 64 + 1;
   const char *at = reinterpret_cast<const char *>(data) + 1;
   const char *end = reinterpret_cast<const char *>(data) + size;
   NV::jitter::PacketReader reader;
   while (at < end) {
      const std::size_t n = std::min({step, static_cast<std::size_t>(end - at), reader.wanted()});
      reader.take(at, n);
      at += n;
      if (reader.state() == NV::jitter::PacketReader::State::complete) {
         const std::string header = NV::jitter::encodeHeader(reader.matrix());
         if (header.size() != NV::jitter::headerBytes) __builtin_trap();
      }
      if (reader.wanted() == 0) reader.reset();
   }
   try {
      NV::ObjectRef m = NV::fuzz::readObject("<JitterMatrix " + std::string(reinterpret_cast<const char *>(data) + 1, size - 1));
      std::ostringstream out;
      m->printOn(out);
   } catch (NV::BaseException *e) {
      delete e;
   }
   return 0;
}
