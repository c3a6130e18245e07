/*
 * Checks JitterMatrix both as a set of setters fed with raw wire bytes and as a text form that is
 * parsed and printed. Sizes and counts are handed over in the host's byte order, dimensions most
 * significant byte first. Refused input is judged by its message, and for a bad data size also by
 * the state left behind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "JitterMatrix.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

// Gives the four bytes of v as they lie in memory, whatever the host's byte order.
std::string hostBytes(std::int32_t v) {
   std::string b(4, '\0');
   std::memcpy(b.data(), &v, 4);
   return b;
}

}  // namespace

TEST(JitterMatrix, ReverseTurnsBytesAround) {
   EXPECT_EQ(reverse("abcd", 4), "dcba");
   // The zero byte in the middle shows that the count, not a terminator, sets the length.
   EXPECT_EQ(reverse(bytes("\x01\x00\x02").data(), 3), bytes("\x02\x00\x01"));
   EXPECT_EQ(reverse("x", 0), "");
}

TEST(JitterMatrix, SettersTakeWireBytes) {
   JitterMatrix m;
   m.setIDHeader("JMTX");
   m.setSizeHeader(hostBytes(288).data());
   m.setIDMatrix("ABCD");
   m.setPlaneCount(hostBytes(4).data());
   // Dimensions arrive most significant byte first, each on its own.
   std::string dims(128, '\0');
   // 128 bytes hold 32 dimensions of four bytes. Bytes 0 to 3 are 0 0 0 3, giving 3; bytes 4 to 7
   // are 0 0 1 0, giving 256.
   dims[3] = 3;
   dims[6] = 1;
   m.setDim(dims.data());
   // The size goes in before the data, since setBuffer is given no length.
   m.setDataSize(hostBytes(3).data());
   m.setBuffer("xyz");
   const auto matrix = m.getMatrix();
   EXPECT_EQ(m.getHeader().id, "JMTX");
   EXPECT_EQ(m.getHeader().size, 288);
   EXPECT_EQ(matrix.id, "ABCD");
   EXPECT_EQ(matrix.planecount, 4);
   EXPECT_EQ(matrix.dim[0], 3);
   EXPECT_EQ(matrix.dim[1], 256);
   EXPECT_EQ(matrix.dim[2], 0);
   EXPECT_EQ(std::string(m.getBuffer(), 3), "xyz");
}

TEST(JitterMatrix, DataSizeIsBounded) {
   // The nearest values outside the range on either side; a refused size must leave datasize at 0.
   for (std::int32_t size : {-1, JitterMatrix::maxDataSize + 1}) {
      JitterMatrix m;
      EXPECT_NE(thrownMessage([&] { m.setDataSize(hostBytes(size).data()); }).find("data size"), std::string::npos);
      EXPECT_EQ(m.getMatrix().datasize, 0);
   }
}

TEST(JitterMatrix, TextFormRoundTrips) {
   // The first form is an empty matrix, which leaves out ids, dimensions and data. The last has an
   // id with a zero byte, a blank and '>', hence written in hex, and three dims although dimcount
   // is 1: the list is not cut to the count.
   const char *forms[] = {
       "<JitterMatrix <header_size 0> <matrix_size 0> <planecount 0> <type 0> <dimcount 0> <time 0> >",
       "<JitterMatrix <id JMTX> <header_size 288> <matrix_id JMTX> <matrix_size 288> <planecount 1> <type 2> "
       "<dimcount 2> <dim 2 1> <dimstride 4 8> <time 1.5> <data 0000803f00000040> >",
       "<JitterMatrix <id JMTX> <header_size 288> <matrix_id 0x00203e41> <matrix_size 288> <planecount 1> "
       "<type 0> <dimcount 1> <dim 0 0 5> <dimstride 1> <time -2.25> <data 00ff> >",
   };
   for (const char *form : forms) EXPECT_EQ(print(parse(form)), form);
}

TEST(JitterMatrix, TextFormErrors) {
   // In the data cases, 0g holds a character that is no hex digit and 123 has half a byte left
   // over.
   const struct {
      const char *text, *message;
   } cases[] = {
       {"<JitterMatrix <colour 1> >", "JitterMatrix::readFrom : unknown argument: colour"},
       {"<JitterMatrix <data 0g> >", "JitterMatrix::readFrom : Parse error trying to build data"},
       {"<JitterMatrix <data 123> >", "JitterMatrix::readFrom : Parse error trying to build data"},
       {"<JitterMatrix <dim 1 x> >", "JitterMatrix::readFrom : Parse error trying to build dim"},
       {"<JitterMatrix <matrix_id 0xzz> >", "JitterMatrix::readFrom : Parse error trying to build matrix_id"},
       {"<JitterMatrix <type 1 2> >", "JitterMatrix::readFrom : Parse error: '>' expected "},
   };
   for (const auto &c : cases) EXPECT_EQ(thrownMessage([&] { parse(c.text); }), c.message) << c.text;
   std::string longList = "<JitterMatrix <dim";
   // One more than the 32 dimensions a matrix holds.
   for (int i = 0; i < 33; ++i) longList += " 1";
   EXPECT_EQ(thrownMessage([&] { parse(longList + "> >"); }),
             "JitterMatrix::readFrom : Parse error trying to build dim");
}
