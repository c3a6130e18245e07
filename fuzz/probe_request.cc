// Feeds arbitrary bytes to the probe server's request reader as a client
// sends them: cut into pieces (the first byte sets their size), split into
// lines and each line parsed, until a line, complete or not, grows past the
// bound at which the server ends the connection.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "ProbeProtocol.h"

namespace {

constexpr std::size_t maxLineBytes = 64u << 10;

void check(bool condition) {
   if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
   if (size == 0) return 0;
   const std::size_t piece = data[0] % 64 + 1;
   const char *bytes = reinterpret_cast<const char *>(data + 1);
   std::size_t left = size - 1;
   NV::ProbeLines lines(maxLineBytes);
   while (left > 0) {
      const std::size_t n = left < piece ? left : piece;
      lines.append(bytes, n);
      bytes += n;
      left -= n;
      while (const std::optional<std::string> line = lines.next()) {
         check(!line->empty() && line->back() == '\n' && line->find('\n') == line->size() - 1);
         check(line->size() <= maxLineBytes + 1);
         const NV::ProbeCommand command = NV::parseProbeCommand(*line);
         const bool linked = command.kind == NV::ProbeCommand::Connect || command.kind == NV::ProbeCommand::Disconnect;
         check(linked || (command.idText.empty() && !command.idValid));
         check(!command.idValid || !command.idText.empty());
         check(command.idValid || command.id == 0);
      }
      if (lines.tooLong()) break;
   }
   return 0;
}
