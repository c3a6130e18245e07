/*
 * Pins down the arithmetic of Array, what happens when two operands differ in length, and how
 * numbers are read from text. Stderr is captured around the operators because a size mismatch is
 * reported there, not thrown. Results are copied into plain vectors, so one comparison covers
 * length and values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Array.h"
#include "nvtest.h"

using namespace NV;
using NV::test::capturedStderr;

namespace {

Array<float> arrayOf(std::initializer_list<float> values) {
   Array<float> a;
   a.assign(values);
   return a;
}

std::vector<float> elements(const Array<float> &a) { return a; }

}  // namespace

TEST(ArrayTest, Arithmetic) {
   Array<float> a = arrayOf({1, 2, 3}), b = arrayOf({0.5f, -1, 4});
   std::string err = capturedStderr([&] {
      EXPECT_EQ(elements(a + b), (std::vector<float>{1.5f, 1, 7}));
      EXPECT_EQ(elements(a - b), (std::vector<float>{0.5f, 3, -1}));
      EXPECT_EQ(elements(a * 2.0f), (std::vector<float>{2, 4, 6}));
      // Between two arrays * is the inner product: 0.5 - 2 + 12 = 10.5.
      EXPECT_EQ(a * b, 10.5f);
      a += b;
      EXPECT_EQ(elements(a), (std::vector<float>{1.5f, 1, 7}));
      a -= b;
      a *= 0.5f;
      EXPECT_EQ(elements(a), (std::vector<float>{0.5f, 1, 1.5f}));
   });
   EXPECT_EQ(err, "");

   EXPECT_EQ(arrayOf({1, 2, 3, 4, 5}).norm2(), 55.0f);
   EXPECT_EQ(arrayOf({3, 4}).norm(), 5.0f);

   // Negative zero equals 0.0f, so only the sign bit tells a true negation from 0 - x, which would
   // give +0.
   Array<float> zeros(3);
   Array<float> negated = -zeros;
   ASSERT_EQ(negated.size(), 3u);
   for (float x : negated) EXPECT_TRUE(x == 0.0f && std::signbit(x));
   Array<double> d(2, 1.5);
   EXPECT_EQ((-d)[1], -1.5);
}

TEST(ArrayTest, SizeMismatchStopsAtTheShorter) {
   Array<float> longer = arrayOf({1, 2, 3}), shorter = arrayOf({10, 99, 99});
   shorter.resize(1);  // the 99s stay in its storage, where a read past the end would find them
   // The left operand keeps its length and its tail: 1 + 10 = 11, then 2 and 3 untouched. Next
   // come 10 - 11 = -1, 11 * -1 = -11 and -1 + 11 = 10.
   std::string err = capturedStderr([&] {
      longer += shorter;
      EXPECT_EQ(elements(longer), (std::vector<float>{11, 2, 3}));
      shorter -= longer;
      EXPECT_EQ(elements(shorter), (std::vector<float>{-1}));
      EXPECT_EQ(longer * shorter, -11.0f);
      EXPECT_EQ(elements(shorter + longer), (std::vector<float>{10}));
   });
   std::string once = "Array size mismatch\n";
   EXPECT_EQ(err, once + once + once + once);
}

TEST(ArrayTest, ReadFrom) {
   struct Case {
      const char *body;
      std::vector<float> before, after;
      int next;  // the character after the body, or EOF
   } cases[] = {
       {"1 2.5 3 > x", {}, {1, 2.5f, 3}, ' '},
       {"1>x", {9, 9, 9}, {1}, 'x'},  // k numbers leave exactly k elements
       {" > x", {9, 9}, {9, 9}, ' '},  // none read: the contents stay
       {"4 5", {}, {4, 5}, EOF},
   };
   // The closing '>' is consumed but nothing after it, so get() shows where the reader stopped.
   for (const Case &c : cases) {
      std::istringstream in(c.body);
      Array<float> a;
      a.assign(c.before.begin(), c.before.end());
      a.readFrom(in);
      EXPECT_EQ(elements(a), c.after) << c.body;
      EXPECT_EQ(in.get(), c.next) << c.body;
   }
}
