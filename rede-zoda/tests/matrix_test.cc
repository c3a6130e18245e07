/*
 * Covers Matrix through its text and binary forms, resizing, element access as objects, and
 * copying. Most cases build a small matrix with counting values, write it out, parse it again and
 * compare dimensions before elements. Malformed input is checked by the exact message thrown, and
 * several cases also check that a refused operation leaves the matrix as it was. Some dimensions
 * are chosen so that their product wraps around or is zero, because a test on the product alone
 * would let them through.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "Matrix.h"
#include "nvtest.h"

using namespace NV;
using NV::test::binary;
using NV::test::parse;
using NV::test::print;
using NV::test::thrownMessage;

namespace {

typedef RCPtr<Matrix<float>> MatrixRef;

MatrixRef matrixOf(unsigned long rows, unsigned long cols, float first = 1, float step = 1) {
   MatrixRef m(new Matrix<float>(rows, cols));
   // Writes through row 0 across the whole matrix, which relies on the rows lying one after
   // another in memory. With no elements the loop never asks for row 0.
   for (unsigned long i = 0; i < rows * cols; i++) m->operator[](0)[i] = first + step * i;
   return m;
}

// Reads any object form and insists on a float matrix.
MatrixRef parseMatrix(const std::string &text) {
   ObjectRef o = parse(text);
   object_cast<Matrix<float>>(o);
   return MatrixRef(o);
}

void expectSame(const Matrix<float> &a, const Matrix<float> &b) {
   // The dimensions are asserted, not merely expected, so that the loops below never index b
   // outside its bounds.
   ASSERT_EQ(a.nrows(), b.nrows());
   ASSERT_EQ(a.ncols(), b.ncols());
   for (unsigned long i = 0; i < a.nrows(); i++)
      for (unsigned long j = 0; j < a.ncols(); j++) EXPECT_EQ(a(i, j), b(i, j)) << i << "," << j;
}

// The binary header of a matrix with the given dimensions, little-endian.
std::string binaryHeader(uint32_t rows, uint32_t cols) {
   std::string s = "{Matrix<float>\n|";
   // Each dimension takes four bytes, lowest first: 3 becomes 03 00 00 00. The header therefore
   // has the same length for every shape.
   for (uint32_t v : {rows, cols})
      for (int b = 0; b < 4; b++) s += static_cast<char>((v >> (8 * b)) & 0xff);
   return s;
}

}  // namespace

TEST(MatrixTest, TextFormPrintsRowByRowAndReadsBack) {
   MatrixRef m = matrixOf(2, 3);
   EXPECT_EQ(print(m), "<Matrix<float>\n<rows 2>\n<cols 3>\n<data \n1 2 3 \n4 5 6 \n>\n>\n");
   expectSame(*parseMatrix(print(m)), *m);

   MatrixRef empty(new Matrix<float>);
   EXPECT_EQ(print(empty), "<Matrix<float>\n<rows 0>\n<cols 0>\n<data \n>\n>\n");
   EXPECT_TRUE(empty->mempty());
   EXPECT_TRUE(parseMatrix(print(empty))->mempty());

   // No elements, yet not mempty(): the column count of a 0 by 5 matrix is kept and must survive
   // the round trip.
   MatrixRef flat(new Matrix<float>(0, 5));
   EXPECT_EQ(flat->msize(), 0);
   EXPECT_FALSE(flat->mempty());
   MatrixRef flatBack = parseMatrix(print(flat));
   EXPECT_EQ(flatBack->ncols(), 5u);
   EXPECT_FALSE(flatBack->mempty());
}

TEST(MatrixTest, TextReaderItemsInAnyOrder) {
   // Dimensions take effect when data is read; later items do not reshape.
   MatrixRef m = parseMatrix("<Matrix<float> <cols 2> <rows 1> <data 7 8> <rows 5 > >");
   EXPECT_EQ(m->nrows(), 1u);
   EXPECT_EQ(m->ncols(), 2u);
   EXPECT_EQ((*m)(0, 1), 8.0f);

   // A second data item is read with the dimensions known by then: rows is still 1 and cols is now
   // 2, so 3 and 4 replace the single 1.
   MatrixRef twice = parseMatrix("<Matrix<float> <rows 1> <cols 1> <data 1> <cols 2> <data 3 4 > >");
   EXPECT_EQ(twice->ncols(), 2u);
   EXPECT_EQ((*twice)(0, 0), 3.0f);
}

TEST(MatrixTest, TextReaderFailures) {
   // Each body follows the type word. 4294967296 squared is 2^64, which wraps to 0 in 64 bits, and
   // -1 read as an unsigned number becomes 18446744073709551615, so each dimension matters on its
   // own. The same holds for 0 by 100000000, refused although it has no elements.
   struct Case {
      const char *body;
      const char *message;
   } cases[] = {
       {"<size 3> >", "Matrix<T>::readFrom : unknown argument: size"},
       {"<rows x> >", "Matrix<T>::readFrom : Parse error trying to build rows"},
       {"<rows 2 3> >", "Matrix<T>::readFrom : Parse error: '>' expected "},
       {"rows 2> >", "Matrix<T>::readFrom : Parse error: '<' expected"},
       {"<rows 2>", "Matrix<T>::readFrom : Parse error: '<' expected"},
       {"<rows 1> <cols 2> <data 1 x> >", "Matrix<T>::readFrom : Parse error trying to build data"},
       {"<rows 1> <cols 2> <data 1", "Matrix<T>::readFrom : Parse error trying to build data"},
       {"<data 1 2> >", "Matrix<T>::readFrom : data given before rows and cols"},
       {"<rows 1> <data 1 2> >", "Matrix<T>::readFrom : data given before rows and cols"},
       {"<rows 100000> <cols 100000> <data 1> >", "Matrix dimensions too large: 100000 by 100000"},
       {"<rows 4294967296> <cols 4294967296> <data 1> >",
        "Matrix dimensions too large: 4294967296 by 4294967296"},
       {"<rows -1> <cols 2> <data 1> >", "Matrix dimensions too large: 18446744073709551615 by 2"},
       {"<rows 0> <cols 100000000> <data > >", "Matrix dimensions too large: 0 by 100000000"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(thrownMessage([&] { parse(std::string("<Matrix<float> ") + c.body); }), c.message) << c.body;

   // Items read before the failure stay; a data item that fails changes nothing.
   Matrix<float> m;
   // The first data item makes a 1 by 2 matrix. The later cols 3 is only pending when the second
   // data item fails at x, so both the shape and the values 5 and 6 must remain.
   std::istringstream in("<rows 1> <cols 2> <data 5 6> <cols 3> <data 7 8 x> >");
   thrownMessage([&] { m.readFrom(in); });
   EXPECT_EQ(m.ncols(), 2u);
   EXPECT_EQ(m(0, 1), 6.0f);
}

TEST(MatrixTest, BinaryFormRoundTrips) {
   EXPECT_EQ(binary(MatrixRef(new Matrix<float>)), binaryHeader(0, 0) + "}");
   EXPECT_EQ(binary(MatrixRef(new Matrix<float>(0, 5))), binaryHeader(0, 5) + "}");

   // 0.1 and 1/3 have no exact binary form, so a value that went through rounded decimal text
   // could come back with different bits.
   MatrixRef m = matrixOf(3, 2, 0.1f, 1.0f / 3);
   std::string form = binary(m);
   ASSERT_EQ(form.size(), binaryHeader(3, 2).size() + 6 * 4 + 1);
   expectSame(*parseMatrix(form), *m);  // exact, unlike the text form

   for (unsigned long cols : {0ul, 5ul}) {
      MatrixRef back = parseMatrix(binary(MatrixRef(new Matrix<float>(0, cols))));
      EXPECT_EQ(back->nrows(), 0u);
      EXPECT_EQ(back->ncols(), cols);
   }

   // Other element types use the same forms, with their own element size.
   Matrix<double> wide(1, 2);
   wide(0, 0) = 0.1;
   wide(0, 1) = -1.0 / 3;
   std::stringstream stream;
   wide.serialize(stream);
   // Matrix<double> is written under the name "unknown". After the bar come 8 bytes of dimensions,
   // two doubles of 8 bytes each and the closing brace.
   EXPECT_EQ(stream.str().size(), std::string("{unknown\n|").size() + 8 + 16 + 1);
   Matrix<double> wideBack;
   // unserialize() starts at the dimensions, so the type word and the bar are skipped by hand
   // here.
   stream.ignore(64, '|');
   wideBack.unserialize(stream);
   EXPECT_EQ(wideBack(0, 1), -1.0 / 3);
   EXPECT_EQ(wideBack.ncols(), 2u);
}

TEST(MatrixTest, BinaryReaderRefusesTruncatedOrCorruptBodies) {
   std::string form = binary(matrixOf(2, 2));
   // Cuts everywhere from just after the header, with no element left, to just before the closing
   // brace. For 2 by 2 that is 16 data bytes and one brace, so 17 shortened forms.
   for (std::size_t cut = binaryHeader(0, 0).size(); cut < form.size(); cut++)
      EXPECT_NE(thrownMessage([&] { parse(form.substr(0, cut)); }), "") << "cut at " << cut;

   // All the data is present here and only the closing byte is wrong.
   EXPECT_EQ(thrownMessage([&] { parse(form.substr(0, form.size() - 1) + "x"); }), "Matrix unserialize : '}' expected");
   EXPECT_EQ(thrownMessage([] { parse(binaryHeader(0xffffffffu, 0xffffffffu) + "}"); }),
             "Matrix dimensions too large: 4294967295 by 4294967295");
   // The largest shape accepted, with almost no data behind it: refused
   // without reserving the memory the header asks for.
   EXPECT_EQ(thrownMessage([] { parse(binaryHeader(1u << 13, 1u << 13) + "abcdefgh}"); }),
             "Matrix unserialize : truncated data");
}

TEST(MatrixTest, ResizeKeepsTheSharedTopLeftBlock) {
   MatrixRef m = matrixOf(2, 2);  // 1 2 / 3 4
   // With three columns instead of two, row 1 starts at offset 3 instead of 2, so 3 and 4 have to
   // move; keeping the storage as it is would misplace them.
   m->resize(3, 3);
   EXPECT_EQ((*m)(0, 0), 1.0f);
   EXPECT_EQ((*m)(0, 1), 2.0f);
   EXPECT_EQ((*m)(1, 0), 3.0f);
   EXPECT_EQ((*m)(1, 1), 4.0f);
   m->resize(1, 1);
   EXPECT_EQ(m->size(), 1u);
   EXPECT_EQ((*m)(0, 0), 1.0f);

   MatrixRef wide = matrixOf(2, 3);  // 1 2 3 / 4 5 6
   // Narrowing moves data the other way: 4 goes from offset 3 to offset 2, and the 3 that was
   // there is dropped.
   wide->resize(2, 2);
   EXPECT_EQ((*wide)[1][0], 4.0f);
   EXPECT_EQ((*wide)[1][1], 5.0f);

   // 2^62 times 2^62 wraps to 0 in 64 bits, so the limit has to be tested without relying on the
   // product.
   EXPECT_EQ(thrownMessage([&] { m->resize(1ul << 62, 1ul << 62); }),
             "Matrix dimensions too large: 4611686018427387904 by 4611686018427387904");
   EXPECT_EQ((*m)(0, 0), 1.0f);  // a refused resize changes nothing
}

TEST(MatrixTest, ElementAccessAsObjects) {
   MatrixRef m = matrixOf(2, 3);
   EXPECT_EQ(dereference_cast<float>(m->getIndex(1, 2)), 6.0f);
   m->setIndex(0, 0, ObjectRef(NetCType<float>::alloc(9.5f)));
   EXPECT_EQ((*m)(0, 0), 9.5f);

   EXPECT_EQ(thrownMessage([&] { m->getIndex(2, 0); }), "Matrix getIndex : index out of bound");
   // In row-by-row storage (0, 3) would land on the first element of row 1, so the column needs a
   // bound of its own.
   EXPECT_EQ(thrownMessage([&] { m->getIndex(0, 3); }), "Matrix getIndex : index out of bound");
   EXPECT_EQ(thrownMessage([&] { m->setIndex(0, 3, ObjectRef(NetCType<float>::alloc(1))); }),
             "Matrix setIndex : index out of bound");
   // The bound is tested before the value is converted.
   EXPECT_EQ(thrownMessage([&] { m->setIndex(5, 0, ObjectRef(new String("x"))); }),
             "Matrix setIndex : index out of bound");

   std::string message;
   // The failed conversion is run under stderr capture to keep its output out of the test log. The
   // exception must come before the element is written, as the check of 9.5 shows.
   NV::test::capturedStderr([&] { message = thrownMessage([&] { m->setIndex(0, 0, ObjectRef(new String("x"))); }); });
   EXPECT_EQ(message, "Something is wrong in RCPtr::operator=, this should not happen.");
   EXPECT_EQ((*m)(0, 0), 9.5f);
}

namespace {
// A matrix type that leaves element access to the base.
class OpaqueMatrix : public BaseMatrix {
 public:
   int msize() const override { return 0; }
   bool mempty() const override { return true; }
   void printOn(std::ostream &out) const override { out << "<OpaqueMatrix >"; }
   // Gives a new object instead of sharing this one, as a clone must.
   ObjectRef clone() override { return ObjectRef(new OpaqueMatrix); }
};
}  // namespace

TEST(MatrixTest, BaseMatrixRefusesElementAccess) {
   RCPtr<OpaqueMatrix> m(new OpaqueMatrix);
   // The class was never registered with the factory, so the message names it "unknown".
   EXPECT_EQ(thrownMessage([&] { m->getIndex(0, 0); }), "Matrix index not implemented for object : unknown");
   EXPECT_EQ(thrownMessage([&] { m->setIndex(0, 0, nilObject); }), "Matrix index not implemented for object : unknown");
}

TEST(MatrixTest, CloneAndCopyAreIndependent) {
   MatrixRef m = matrixOf(2, 2);
   ObjectRef c = m->clone();
   // A reference into the object held by c, valid only while c keeps it alive.
   Matrix<float> &copy = object_cast<Matrix<float>>(c);
   EXPECT_EQ(c->getRefCount(), 1);
   (*m)(0, 0) = 42;
   EXPECT_EQ(copy(0, 0), 1.0f);

   Matrix<float> assigned;
   assigned = copy;
   // Changes the source after the assignment; assigned must still hold 4, which shows that the
   // elements were copied and not shared.
   copy(1, 1) = 0;
   EXPECT_EQ(assigned(1, 1), 4.0f);
   EXPECT_EQ(assigned.nrows(), 2u);
}
