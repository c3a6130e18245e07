/*
 * Checks the packet format from both ends without a socket. Writing is observed through lambdas
 * that stand in for the connection and can take less than offered or fail. Reading goes through
 * feed(), which respects wanted() and reports how many bytes were used. Packets for the reader
 * come either from encodeHeader, for round trips, or from packet(), which is built without it and
 * can therefore carry sizes that don't fit the data.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "jitter_wire.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::jitter;
using NV::test::bytes;
using NV::test::parse;

namespace {

// A float32 matrix of the given data bytes, through its text form.
JitterMatrix matrixWithData(std::size_t n) {
   // Each byte is two hex digits, starting 0f, 17, 2f, 37. The dimensions stay 3 by 2 whatever n
   // is, and with n of 0 the data clause is left out.
   std::string hex;
   for (std::size_t i = 0; i < n; ++i) {
      hex += "0123456789abcdef"[i % 16];
      hex += "f7"[i % 2];
   }
   std::string form = "<JitterMatrix <id JMTX> <header_size 288> <matrix_id JMTX> <matrix_size 288> "
                      "<planecount 1> <type 2> <dimcount 2> <dim 3 2> <dimstride 4 12> <time 0.25> ";
   if (n > 0) form += "<data " + hex + "> ";
   return object_cast<JitterMatrix>(parse(form + ">"));
}

// Most significant byte first, whatever the host's order: 288 is 0x120 and gives 00 00 01 20. The
// unsigned cast keeps the shifts of negative values plain.
std::string be32(std::int32_t v) {
   std::string b(4, '\0');
   for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (24 - 8 * i)) & 0xff);
   return b;
}

// The reader takes the packet header's size in host order, so this matches it on a little-endian
// host.
std::string le32(std::int32_t v) {
   std::string b = be32(v);
   return std::string(b.rbegin(), b.rend());
}

// A packet assembled field by field, with the given sizes and data.
std::string packet(std::int32_t headerSize, std::int32_t dataSize, const std::string &data, int extraHeader = 0) {
   // headerSize goes into the packet header only; the size field inside the matrix header stays
   // 288. A longer header needs extraHeader to match, as with 300 and 12.
   std::string p = "JMTX" + le32(headerSize) + "XTMJ" + be32(288) + be32(1) + be32(0) + be32(1);
   // One dimension of 4 bytes and 124 zero bytes fill the 32 slots; the strides below do the same.
   p += be32(dataSize) + std::string(124, '\0');  // dim 0 = data size, one plane of chars
   p += be32(1) + std::string(124, '\0');
   p += be32(dataSize);
   double t = 2.5;
   char tb[8];
   std::memcpy(tb, &t, 8);
   p += reverse(tb, 8);
   p += std::string(static_cast<std::size_t>(extraHeader), '\x55');
   return p + data;
}

// How feed() ended and how many input bytes it used, which shows whether the reader stopped
// exactly at the packet's end.
struct Read {
   PacketReader::State state;
   std::size_t used;
};

// Feeds bytes in pieces of at most step, as long as the reader wants them.
Read feed(PacketReader &reader, const std::string &in, std::size_t step) {
   std::size_t at = 0;
   while (reader.state() == PacketReader::State::incomplete && at < in.size()) {
      // wanted() is above 0 while the reader is incomplete, so each turn advances. A 299-byte
      // packet with a step of 1000 goes in as 8, 288 and 3 bytes.
      const std::size_t n = std::min({step, in.size() - at, reader.wanted()});
      reader.take(in.data() + at, n);
      at += n;
   }
   return {reader.state(), at};
}

}  // namespace

// Offsets here are those within the matrix header plus the 8 bytes of the packet header, so the
// dimensions at 20 are found at 28.
TEST(JitterWire, HeaderLayout) {
   const JitterMatrix m = matrixWithData(0);
   const std::string h = encodeHeader(m);
   ASSERT_EQ(h.size(), 296u);
   EXPECT_EQ(h.substr(0, 4), "JMTX");
   // The same 288 appears twice in opposite orders: low byte first here, high byte first in the
   // matrix header below.
   EXPECT_EQ(h.substr(4, 4), bytes("\x20\x01\x00\x00"));
   EXPECT_EQ(h.substr(8, 4), "XTMJ");
   EXPECT_EQ(h.substr(12, 4), bytes("\x00\x00\x01\x20"));
   EXPECT_EQ(h.substr(16, 12), be32(1) + be32(2) + be32(2));
   // All 32 dimensions and strides go out, whatever the dimension count.
   EXPECT_EQ(h.substr(28, 128), be32(3) + be32(2) + std::string(120, '\0'));
   EXPECT_EQ(h.substr(156, 128), be32(4) + be32(12) + std::string(120, '\0'));
   EXPECT_EQ(h.substr(284, 4), be32(0));
   // 0.25 as an IEEE 754 double, most significant byte first.
   EXPECT_EQ(h.substr(288, 8), bytes("\x3f\xd0\x00\x00\x00\x00\x00\x00"));
}

// Covers no data, which needs the header write alone, a single byte, an exact multiple of the
// piece size, which must not end in an empty write, and a shorter last piece.
TEST(JitterWire, DataGoesOutInPiecesOfAtMostTenThousandBytes) {
   const struct {
      std::size_t data;
      std::vector<std::int64_t> writes;
   } cases[] = {{0, {296}}, {25000, {296, 10000, 10000, 5000}}, {10000, {296, 10000}}, {1, {296, 1}}};
   for (const auto &c : cases) {
      const JitterMatrix m = matrixWithData(c.data);
      std::vector<std::int64_t> writes;
      std::string sent;
      EXPECT_TRUE(writePacket(m, [&](const char *p, std::int64_t n) {
         writes.push_back(n);
         sent.append(p, static_cast<std::size_t>(n));
         return n;
      }));
      EXPECT_EQ(writes, c.writes) << c.data;
      EXPECT_EQ(sent, encodeHeader(m) + std::string(m.getBuffer(), c.data));
   }
}

// A write that takes part of a piece carries on after it; one that fails
// (-1) or takes nothing ends the packet as a failure.
TEST(JitterWire, WritesThatFailOrFallShort) {
   const JitterMatrix m = matrixWithData(25000);
   std::vector<std::int64_t> writes;
   EXPECT_TRUE(writePacket(m, [&](const char *, std::int64_t n) {
      writes.push_back(n);
      // The header is taken whole because a short header write is a failure. Of the data, 7000
      // bytes go at a time, leaving 18000, 11000 and then 4000, so the last request is for 4000.
      return n == 296 ? n : std::min<std::int64_t>(n, 7000);
   }));
   EXPECT_EQ(writes, (std::vector<std::int64_t>{296, 10000, 10000, 10000, 4000}));
   for (const std::int64_t failure : {-1, 0}) {
      int calls = 0;
      // The second call is the first data piece; the count shows that nothing is written after a
      // failure.
      EXPECT_FALSE(writePacket(m, [&](const char *, std::int64_t n) { return ++calls == 2 ? failure : n; }));
      EXPECT_EQ(calls, 2);
   }
   EXPECT_FALSE(writePacket(m, [](const char *, std::int64_t) { return std::int64_t{-1}; }));
}

// Round trips over several data and step sizes, including an empty matrix that must complete on
// its last header byte.
TEST(JitterWire, ReadsWhatItWroteWholeOrByteByByte) {
   for (const std::size_t size : {0, 5, 25000}) {
      const JitterMatrix sent = matrixWithData(size);
      const std::string wire = encodeHeader(sent) + std::string(sent.getBuffer(), size);
      for (const std::size_t step : {wire.size(), std::size_t{1}, std::size_t{997}}) {
         PacketReader reader;
         // The start of a next packet follows, and the reader must leave it in the stream.
         const Read r = feed(reader, wire + "JMTX", step);
         ASSERT_EQ(r.state, PacketReader::State::complete) << size << " " << step;
         EXPECT_EQ(r.used, wire.size()) << "read past the packet";
         EXPECT_EQ(NV::test::print(ObjectRef(new JitterMatrix(reader.matrix()))),
                   NV::test::print(ObjectRef(new JitterMatrix(sent))));
      }
   }
}

// Uses a packet built without encodeHeader, since a round trip would not notice an offset that
// writer and reader got wrong in the same way.
TEST(JitterWire, FieldsAtTheirOffsets) {
   PacketReader reader;
   ASSERT_EQ(feed(reader, packet(288, 3, "abc"), 1000).state, PacketReader::State::complete);
   const _jit_net_packet_matrix m = reader.matrix().getMatrix();
   EXPECT_EQ(reader.matrix().getHeader().id, "JMTX");
   EXPECT_EQ(reader.matrix().getHeader().size, 288);
   EXPECT_EQ(m.id, "JMTX");
   EXPECT_EQ(m.size, 288);
   EXPECT_EQ(m.planecount, 1);
   EXPECT_EQ(m.type, 0);
   EXPECT_EQ(m.dimcount, 1);
   EXPECT_EQ(m.dim[0], 3);
   EXPECT_EQ(m.dimstride[0], 1);
   EXPECT_EQ(m.datasize, 3);
   EXPECT_EQ(m.time, 2.5);
   EXPECT_EQ(std::string(reader.matrix().getBuffer(), 3), "abc");
}

// A longer matrix header is read to its end; the bytes past the fields are
// skipped.
TEST(JitterWire, LongerMatrixHeaderIsSkipped) {
   PacketReader reader;
   // A step of 7 makes one piece straddle the end of the fields: after 287 header bytes, the next
   // piece has 1 to keep and 6 to skip.
   const std::string wire = packet(300, 2, "ok", 12);
   const Read r = feed(reader, wire + "tail", 7);
   ASSERT_EQ(r.state, PacketReader::State::complete);
   EXPECT_EQ(r.used, wire.size());
   EXPECT_EQ(std::string(reader.matrix().getBuffer(), 2), "ok");
}

// Each case gives the number of bytes after which a byte-by-byte reader refuses: within the id, at
// the end of the packet header, or at the end of the matrix header. The data size is tested only
// once the whole matrix header is in, hence 296.
TEST(JitterWire, HostileSizesAreRefusedBeforeAnythingIsKept) {
   const struct {
      std::string wire;
      std::size_t refusedAfter;
   } cases[] = {
       {"JMTY" + le32(288), 4},
       {"X", 1},
       {bytes("JM\x00X"), 3},
       {"JMTX" + le32(287), 8},
       {"JMTX" + le32(-288), 8},
       {"JMTX" + le32(maxMatrixHeaderBytes + 1), 8},
       {packet(288, -1, ""), 296},
       {packet(288, JitterMatrix::maxDataSize + 1, ""), 296},
       {packet(288, INT32_MIN, ""), 296},
   };
   for (const auto &c : cases) {
      for (const std::size_t step : {std::size_t{1}, std::size_t{4096}}) {
         PacketReader reader;
         // The padding gives even the one-byte case enough input for a full 8-byte read.
         const Read r = feed(reader, c.wire + std::string(64, 'z'), step);
         EXPECT_EQ(r.state, PacketReader::State::refused) << c.refusedAfter;
         // Whole fields are taken at once, never more.
         EXPECT_EQ(r.used, step == 1 ? c.refusedAfter : c.refusedAfter <= 8 ? 8 : 296);
         EXPECT_EQ(reader.wanted(), 0u);
         EXPECT_FALSE(reader.refusal().empty());
      }
   }
   // The largest sizes allowed are taken, and wait for their bytes.
   PacketReader reader;
   // The packet announces the largest data size but brings 3 bytes, so the reader must go on
   // asking for the rest.
   EXPECT_EQ(feed(reader, packet(288, JitterMatrix::maxDataSize, "abc"), 4096).state,
             PacketReader::State::incomplete);
   EXPECT_EQ(reader.wanted(), static_cast<std::size_t>(JitterMatrix::maxDataSize) - 3);
   // A reset in mid-packet forgets everything, and the reader wants a packet header again.
   reader.reset();
   EXPECT_FALSE(reader.started());
   EXPECT_EQ(reader.wanted(), 8u);
}
