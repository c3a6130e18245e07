#ifndef NV_NORVANE_WIRE_H
#define NV_NORVANE_WIRE_H

#include <cstdint>

// What runners, editors and probe windows say to each other. Peers of other
// builds rely on these bytes: change none of them.
namespace NV::wire {

// A running document is announced on UDP as "QtVane|<name>|<host>|<port>".
inline constexpr std::uint16_t announcementPort = 51515;
inline constexpr char announcementTag[] = "QtVane";
inline constexpr char announcementSeparator = '|';

// The runner's line on standard error, followed by its probe port.
inline constexpr char runnerPortLine[] = "NorvaneTCPServer starting on port : ";

// The probe commands, each the first word of a request line; connect and
// disconnect take a link id as their second word.
inline constexpr char whichCommand[] = "which";
inline constexpr char listCommand[] = "list";
inline constexpr char connectCommand[] = "connect";
inline constexpr char disconnectCommand[] = "disconnect";

// The reply to "which" is a 4-byte length in the sender's byte order, then
// the document text; no runner reads a document longer than this.
inline constexpr std::int32_t maxDocumentBytes = 64 << 20;

// The runner's last line to a probe client it disconnects because the client
// does not read what it is sent.
inline constexpr char droppedNotice[] = "dropped: this probe client cannot keep up with what it is sent\n";

// The requests as the editor sends them.
inline constexpr char whichRequest[] = "which\n";
inline constexpr char listRequest[] = "list\n\r";

}  // namespace NV::wire

#endif
