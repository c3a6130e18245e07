/*
 * Turns a matrix into the bytes of a packet and back. writePacket sends what encodeHeader builds
 * and then the data, through a function its caller supplies. PacketReader goes the other way as a
 * state machine: the caller asks wanted(), hands at most that many bytes to take(), and repeats
 * until the state is no longer incomplete. take() fills the packet header, the matrix header and
 * the data in that order, and checks each size before it stores bytes on its account.
 */
#include "jitter_wire.h"

#include <algorithm>
#include <cstring>

namespace NV::jitter {

namespace {

// The bytes of a value in memory, reversed.
template <class T>
std::string reversed(const T &value) {
   char bytes[sizeof(T)];
   std::memcpy(bytes, &value, sizeof(T));
   return reverse(bytes, sizeof(T));
}

template <class T>
std::string hostBytes(const T &value) {
   std::string bytes(sizeof(T), '\0');
   std::memcpy(bytes.data(), &value, sizeof(T));
   return bytes;
}

// An id as four characters, padded with NULs when shorter.
std::string fourChars(const std::string &id) {
   // A longer id is cut, so the header's length stays fixed whatever the id.
   std::string four = id.substr(0, 4);
   four.resize(4, '\0');
   return four;
}

// Offsets of the fields within the matrix header.
constexpr int idAt = 0, sizeAt = 4, planesAt = 8, typeAt = 12, dimCountAt = 16, dimAt = 20, strideAt = 148,
              dataSizeAt = 276, timeAt = 280;

std::int32_t intAt(const std::string &header, int at) {
   // Needs at + 4 bytes in header; take() calls it only once the whole matrix header, at least 288
   // bytes, is in.
   const std::string bytes = reverse(header.data() + at, 4);
   std::int32_t v;
   std::memcpy(&v, bytes.data(), 4);
   return v;
}

}  // namespace

std::string encodeHeader(const JitterMatrix &m) {
   const _jit_net_packet_header packet = m.getHeader();
   const _jit_net_packet_matrix matrix = m.getMatrix();
   std::string out = fourChars(packet.id) + hostBytes(packet.size);
   const std::string id = fourChars(matrix.id);
   // The id is reversed like a number: JMTX goes out as XTMJ.
   out += reverse(id.data(), 4);
   // The order of the appends must match the offsets above: the id and these four numbers end at
   // 20, the 32 dimensions at 148, the 32 strides at 276.
   for (std::int32_t v : {matrix.size, matrix.planecount, matrix.type, matrix.dimcount}) out += reversed(v);
   for (std::int32_t v : matrix.dim) out += reversed(v);
   for (std::int32_t v : matrix.dimstride) out += reversed(v);
   out += reversed(matrix.datasize);
   out += reversed(matrix.time);
   return out;
}

bool writePacket(const JitterMatrix &m, const std::function<std::int64_t(const char *, std::int64_t)> &write) {
   const std::string header = encodeHeader(m);
   // A header taken only in part is a failure, whereas a data piece may be taken in part and
   // carried on.
   if (write(header.data(), headerBytes) != headerBytes) return false;
   const std::int64_t size = m.getMatrix().datasize;
   for (std::int64_t sent = 0; sent < size;) {
      const std::int64_t n = write(m.getBuffer() + sent, std::min<std::int64_t>(size - sent, dataChunkBytes));
      // Zero counts as a failure too, or the loop would never advance.
      if (n <= 0) return false;
      sent += n;
   }
   return true;
}

std::size_t PacketReader::wanted() const {
   if (current != State::incomplete) return 0;
   // The order of these tests matters: headerSize is 0 until the packet header is in, and dataSize
   // is -1 until the matrix header is.
   if (prefix.size() < packetHeaderBytes) return packetHeaderBytes - prefix.size();
   if (headerSeen < headerSize) return static_cast<std::size_t>(headerSize - headerSeen);
   return static_cast<std::size_t>(dataSize) - data.size();
}

PacketReader::State PacketReader::refuse(std::string why) {
   reason = std::move(why);
   return current = State::refused;
}

PacketReader::State PacketReader::take(const char *bytes, std::size_t n) {
   // Bytes beyond wanted() are ignored, and wanted() covers just the part being filled, so one
   // call never crosses from one part into the next.
   n = std::min(n, wanted());
   const char *end = bytes + n;
   while (current == State::incomplete && bytes < end) {
      if (prefix.size() < packetHeaderBytes) {
         const std::size_t k = std::min<std::size_t>(end - bytes, packetHeaderBytes - prefix.size());
         prefix.append(bytes, k);
         bytes += k;
         // Compares as much of the id as has arrived, so a wrong first byte is refused at once.
         const std::size_t idBytes = std::min<std::size_t>(prefix.size(), 4);
         if (prefix.compare(0, idBytes, "JMTX", idBytes) != 0) return refuse("not a matrix packet");
         if (prefix.size() == packetHeaderBytes) {
            // This size is in host order, so it is copied without reversal. The lower bound
            // ensures that intAt and finish() find all their fields.
            std::memcpy(&headerSize, prefix.data() + 4, 4);
            if (headerSize < matrixHeaderBytes || headerSize > maxMatrixHeaderBytes)
               return refuse("matrix header of " + std::to_string(headerSize) + " bytes");
         }
      } else if (headerSeen < headerSize) {
         const std::int64_t k = std::min<std::int64_t>(end - bytes, headerSize - headerSeen);
         // Bytes past the fields are skipped.
         const std::int64_t keep = std::clamp<std::int64_t>(matrixHeaderBytes - headerSeen, 0, k);
         // With 280 bytes of a 300-byte header seen and 20 arriving, keep is 8; past 288 it is 0,
         // while headerSeen goes on counting.
         header.append(bytes, static_cast<std::size_t>(keep));
         bytes += k;
         headerSeen += k;
         if (headerSeen == headerSize) {
            dataSize = intAt(header, dataSizeAt);
            if (dataSize < 0 || dataSize > JitterMatrix::maxDataSize)
               return refuse("data of " + std::to_string(dataSize) + " bytes");
         }
      } else {
         const std::size_t k = std::min<std::size_t>(end - bytes, wanted());
         data.insert(data.end(), bytes, bytes + k);
         bytes += k;
      }
      // Tested after header bytes as well as data: with a data size of 0 the last header byte
      // completes the packet, and no later byte would come to do it.
      if (headerSeen == headerSize && headerSize > 0 && data.size() == static_cast<std::size_t>(dataSize)) finish();
   }
   return current;
}

void PacketReader::finish() {
   message = JitterMatrix();
   message.setIDHeader(prefix.data());
   message.setSizeHeader(prefix.data() + 4);
   message.setIDMatrix(reverse(header.data() + idAt, 4).data());
   message.setSizeMatrix(reverse(header.data() + sizeAt, 4).data());
   message.setPlaneCount(reverse(header.data() + planesAt, 4).data());
   message.setType(reverse(header.data() + typeAt, 4).data());
   message.setDimCount(reverse(header.data() + dimCountAt, 4).data());
   // Unlike the single numbers, dimensions and strides are handed over in the byte order they
   // arrived in.
   message.setDim(header.data() + dimAt);
   message.setDimStride(header.data() + strideAt);
   message.setDataSize(reverse(header.data() + dataSizeAt, 4).data());
   message.setTime(reverse(header.data() + timeAt, 8).data());
   message.setBuffer(data.data());
   current = State::complete;
}

}  // namespace NV::jitter
