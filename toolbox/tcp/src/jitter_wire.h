#ifndef NV_JITTER_WIRE_H
#define NV_JITTER_WIRE_H

// The bytes of a matrix packet: "JMTX", the matrix-header size in host order,
// the 288-byte matrix header with every number's bytes reversed, then the
// data. Writing and an incremental reader that bounds every size it reads.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "JitterMatrix.h"

namespace NV::jitter {

constexpr int packetHeaderBytes = 8;
constexpr int matrixHeaderBytes = 288;
constexpr int headerBytes = packetHeaderBytes + matrixHeaderBytes;
// Data goes out in pieces of at most this many bytes.
constexpr int dataChunkBytes = 10000;
// A matrix header may be longer than the fields it carries, but no longer
// than this.
constexpr std::int32_t maxMatrixHeaderBytes = JitterMatrix::maxDataSize;

// The packet's 296 header bytes.
std::string encodeHeader(const JitterMatrix &m);

// Writes a packet through write(bytes, n), which answers how many bytes it
// took (at least 1) or -1 on failure: the header in one write, then the data
// in pieces of at most dataChunkBytes. False when a write fails.
bool writePacket(const JitterMatrix &m, const std::function<std::int64_t(const char *, std::int64_t)> &write);

// Reads one packet from bytes as they arrive, never asking for more than the
// packet holds. Sizes are checked as soon as they arrive, and storage grows
// only with the bytes that did.
class PacketReader {
 public:
   enum class State { incomplete, complete, refused };

   // How many bytes the packet still needs at most; 0 once it is complete or
   // refused.
   std::size_t wanted() const;
   // Takes bytes, at most wanted() of them.
   State take(const char *bytes, std::size_t n);
   State state() const { return current; }
   // Whether any byte of the packet has arrived.
   bool started() const { return !prefix.empty(); }
   // The packet read, once complete.
   const JitterMatrix &matrix() const { return message; }
   // Why the packet was refused.
   const std::string &refusal() const { return reason; }
   // Ready for the next packet.
   void reset() { *this = PacketReader(); }

 private:
   State current = State::incomplete;
   std::string prefix;        // the packet header, up to 8 bytes
   std::int32_t headerSize = 0;
   std::int64_t headerSeen = 0;  // matrix-header bytes taken
   std::string header;        // its first 288 bytes
   std::int32_t dataSize = -1;   // known once the header is in
   std::vector<char> data;
   JitterMatrix message;
   std::string reason;

   State refuse(std::string why);
   void finish();
};

}  // namespace NV::jitter

#endif
