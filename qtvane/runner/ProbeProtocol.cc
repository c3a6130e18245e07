#include "ProbeProtocol.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <sstream>
#include <vector>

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

bool RequestLog::shows(ProbeCommand::Kind kind) { return ++counts[kind] <= shownPerKind; }

std::string RequestLog::unshown() const {
   static constexpr const char *names[] = {wire::whichCommand, wire::disconnectCommand, wire::connectCommand,
                                           wire::listCommand, "unknown"};
   static_assert(std::size(names) == std::tuple_size_v<decltype(counts)>);
   std::vector<std::string> parts;
   for (std::size_t kind = 0; kind < counts.size(); kind++) {
      const long long more = counts[kind] - shownPerKind;
      if (more > 0)
         parts.push_back(std::to_string(more) + " more " + names[kind] + (more == 1 ? " command" : " commands"));
   }
   if (parts.empty()) return {};
   std::string text = "The probe client sent ";
   for (std::size_t i = 0; i < parts.size(); i++)
      text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
   return text + ", not shown";
}

void ProbeLines::append(const char *bytes, std::size_t n) {
   input.erase(0, start);
   start = 0;
   input.append(bytes, n);
}

std::optional<std::string> ProbeLines::next() {
   if (overlong) return std::nullopt;
   const std::size_t end = input.find('\n', start);
   if ((end == std::string::npos ? input.size() : end) - start > maxLineBytes) {
      overlong = true;
      return std::nullopt;
   }
   if (end == std::string::npos) return std::nullopt;
   std::string line = input.substr(start, end + 1 - start);
   start = end + 1;
   return line;
}

}  // namespace NV
