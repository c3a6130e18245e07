/*
 * Turns one request line from a probe client into a command by looking for keywords anywhere in
 * it; connecting and disconnecting also need a link id.
 */
#include "ProbeProtocol.h"

#include <charconv>
#include <sstream>

namespace NV {

ProbeCommand parseProbeCommand(const std::string &line) {
   ProbeCommand command;
   // The longer word must be tried first: "disconnect" contains "connect".
   if (line.find("which") != std::string::npos)
      command.kind = ProbeCommand::Which;
   else if (line.find("disconnect") != std::string::npos)
      command.kind = ProbeCommand::Disconnect;
   else if (line.find("connect") != std::string::npos)
      command.kind = ProbeCommand::Connect;
   else if (line.find("list") != std::string::npos)
      command.kind = ProbeCommand::List;
   if (command.kind == ProbeCommand::Disconnect || command.kind == ProbeCommand::Connect) {
      std::istringstream words(line);
      std::string first;
      words >> first >> command.idText;
      const char *begin = command.idText.data();
      const char *end = begin + command.idText.size();
      const auto [stop, error] = std::from_chars(begin, end, command.id);
      // The whole word must be a number: "12x" stops at the x, so it is invalid and its id becomes
      // 0.
      command.idValid = !command.idText.empty() && error == std::errc() && stop == end;
      if (!command.idValid) command.id = 0;
   }
   return command;
}

}  // namespace NV
