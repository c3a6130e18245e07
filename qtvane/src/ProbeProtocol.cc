#include "ProbeProtocol.h"

#include <sstream>

namespace NV {

ProbeCommand parseProbeCommand(const std::string &line) {
   ProbeCommand command;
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
      command.idValid = static_cast<bool>(words >> first >> command.id);
   }
   return command;
}

}  // namespace NV
