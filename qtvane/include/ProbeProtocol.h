#ifndef NV_PROBE_PROTOCOL_H
#define NV_PROBE_PROTOCOL_H

#include <string>

namespace NV {

// One request line of the probe protocol. The command is the first command
// word found anywhere in the line, tested in this order: "which",
// "disconnect", "connect", "list".
struct ProbeCommand {
   enum Kind { Which, Disconnect, Connect, List, Unknown };
   Kind kind = Unknown;
   // The link id of connect and disconnect: the second word of the line,
   // as sent (replies echo it), and its value when the whole word is a
   // decimal whole number that an int holds; otherwise idValid is false.
   std::string idText;
   int id = 0;
   bool idValid = false;
};

ProbeCommand parseProbeCommand(const std::string &line);

}  // namespace NV

#endif
