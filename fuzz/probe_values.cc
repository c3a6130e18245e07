// Feeds arbitrary bytes to the localisation viewer's reading of the probe
// stream: the framer cuts them into values, pushed in pieces whose sizes the
// input picks, and each value goes to the source-list reader. The framer
// must cut the same values however the bytes are pieced. Any reported
// failure is fine; crashes, leaks, hangs and huge allocations are not.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "probe_values.h"
#include "read_object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
   if (size == 0) return 0;
   // A small limit, so that dropping long values is reached too.
   constexpr std::size_t limit = 4096;
   const std::size_t piece = 1 + data[0] % 64;
   const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);

   NV::ProbeValueFramer whole(limit), pieces(limit);
   const std::vector<std::string> values = whole.push(bytes);
   std::vector<std::string> pieced;
   for (std::size_t at = 0; at < bytes.size(); at += piece)
      for (std::string &value : pieces.push(bytes.substr(at, piece))) pieced.push_back(std::move(value));
   if (pieced != values || pieces.dropped() != whole.dropped() || pieces.pending() != whole.pending())
      __builtin_trap();

   for (const std::string &value : values)
      NV::fuzz::attempt([&] {
         NV::RCPtr<NV::Vector<NV::ObjectRef>> list = NV::parseSourceList(value);
         std::ostringstream text;
         list->printOn(text);
         NV::parseSourceList(text.str());
      });
   return 0;
}
