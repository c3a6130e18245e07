#ifndef NV_PROBE_PROTOCOL_H
#define NV_PROBE_PROTOCOL_H

#include <array>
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

// What the runner's log shows of one client's requests: the first
// shownPerKind of each kind; the others are only counted, and the counts
// shown in one line when the client leaves, so that no peer floods the log.
class RequestLog {
 public:
   static constexpr long long shownPerKind = 3;
   // Counts a request; true when it is one to show.
   bool shows(ProbeCommand::Kind kind);
   // "The probe client sent 999 more unknown commands, not shown", with
   // every kind that has requests not shown; empty when there are none.
   std::string unshown() const;

 private:
   std::array<long long, ProbeCommand::Unknown + 1> counts{};
};

// Cuts the bytes a client sends into request lines of at most maxLineBytes
// bytes before their '\n', whether a line arrives whole or in pieces.
class ProbeLines {
 public:
   explicit ProbeLines(std::size_t maxLineBytes) : maxLineBytes(maxLineBytes) {}
   void append(const char *bytes, std::size_t n);
   // The next complete line, with its '\n'; none until one has arrived, and
   // none from the first line that is too long on.
   std::optional<std::string> next();
   // A line, complete or not, was longer than maxLineBytes.
   bool tooLong() const { return overlong; }

 private:
   std::size_t maxLineBytes;
   std::string input;
   std::size_t start = 0;  // where the lines not yet taken begin
   bool overlong = false;
};

}  // namespace NV

#endif
