#ifndef NV_PROBE_PROTOCOL_H
#define NV_PROBE_PROTOCOL_H

#include <cstddef>
#include <optional>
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

// What a log shows of a request line that a peer sent: at most
// maxExcerptBytes of it, without its line end, every byte that is not
// printable ASCII shown as '?', and "..." when it was cut.
std::string requestExcerpt(const std::string &line);
inline constexpr std::size_t maxExcerptBytes = 60;

// Cuts the bytes a client sends into request lines.
class ProbeLines {
 public:
   void append(const char *bytes, std::size_t n);
   // The next complete line, with its '\n'; none until one has arrived.
   std::optional<std::string> next();
   // The bytes of the line not yet complete, once next() has found no more.
   std::size_t unfinished() const { return input.size() - start; }

 private:
   std::string input;
   std::size_t start = 0;  // where the lines not yet taken begin
};

}  // namespace NV

#endif
