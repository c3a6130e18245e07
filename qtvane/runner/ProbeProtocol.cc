#include "ProbeProtocol.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "NorvaneWire.h"

namespace NV {

ProbeCommand parseProbeCommand(const std::string &line) {
   ProbeCommand command;
   if (line.find(wire::whichCommand) != std::string::npos)
      command.kind = ProbeCommand::Which;
   else if (line.find(wire::disconnectCommand) != std::string::npos)
      command.kind = ProbeCommand::Disconnect;
   else if (line.find(wire::connectCommand) != std::string::npos)
      command.kind = ProbeCommand::Connect;
   else if (line.find(wire::listCommand) != std::string::npos)
      command.kind = ProbeCommand::List;
   if (command.kind == ProbeCommand::Disconnect || command.kind == ProbeCommand::Connect) {
      std::istringstream words(line);
      std::string first;
      words >> first >> command.idText;
      const char *begin = command.idText.data();
      const char *end = begin + command.idText.size();
      const auto [stop, error] = std::from_chars(begin, end, command.id);
      command.idValid = !command.idText.empty() && error == std::errc() && stop == end;
      if (!command.idValid) command.id = 0;
   }
   return command;
}

std::string requestExcerpt(const std::string &line) {
   std::size_t length = line.size();
   while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) length--;
   std::string shown = line.substr(0, std::min(length, maxExcerptBytes));
   for (char &c : shown)
      if (c < ' ' || c > '~') c = '?';
   if (length > maxExcerptBytes) shown += "...";
   return shown;
}

void ProbeLines::append(const char *bytes, std::size_t n) {
   input.erase(0, start);
   start = 0;
   input.append(bytes, n);
}

std::optional<std::string> ProbeLines::next() {
   const std::size_t end = input.find('\n', start);
   if (end == std::string::npos) return std::nullopt;
   std::string line = input.substr(start, end + 1 - start);
   start = end + 1;
   return line;
}

}  // namespace NV
