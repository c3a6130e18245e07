/*
 * Feeds numbers through the text writers and readers and compares the results: values printed and
 * parsed back inside scalars, vectors, lists, a matrix and complex numbers, readNumber on short
 * fragments, and writeReals against operator<<. Comparisons of read values mostly go through
 * same(), because NaN is unequal to itself and would fail a plain check. The six special values
 * serve both the round trips and the writer test; they also fill the 2 by 3 matrix exactly, so a
 * change to their number has to be carried into that test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <complex>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "Array.h"
#include "Matrix.h"
#include "Vector.h"
#include "net_types.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

constexpr float nan_ = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Equal as numbers, NaN matching NaN (of either sign).
bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }
// The length check comes first, so that the loop can index b with the positions of a.
bool same(const std::vector<float> &a, const std::vector<float> &b) {
   if (a.size() != b.size()) return false;
   for (std::size_t i = 0; i < a.size(); i++)
      if (!same(a[i], b[i])) return false;
   return true;
}

const std::vector<float> specials{nan_, -nan_, inf, -inf, 1.5f, -0.25f};

}  // namespace

// Every reader of numbers takes back what the writers print for NaN and the
// infinities, in every container the models are saved in.
TEST(NumberTextTest, SpecialValuesReadBackEverywhere) {
   for (float x : specials) {
      ObjectRef f = parse(print(ObjectRef(NetCType<float>::alloc(x))));
      EXPECT_TRUE(same(dereference_cast<float>(f), x)) << print(f);
      ObjectRef d = parse(print(ObjectRef(NetCType<double>::alloc(x))));
      // Narrowing loses nothing here, since x was a float before it was stored as a double.
      EXPECT_TRUE(same(static_cast<float>(dereference_cast<double>(d)), x)) << print(d);
   }

   auto *v = new Vector<float>(specials.size());
   std::copy(specials.begin(), specials.end(), v->begin());
   // The temporary handle takes the vector over and releases it at the end of this statement, so v
   // must not be used afterwards.
   ObjectRef back = parse(print(ObjectRef(v)));
   const auto &read = object_cast<Vector<float>>(back);
   EXPECT_TRUE(same({read.begin(), read.end()}, specials)) << print(back);

   std::istringstream list(print(specials));
   std::vector<float> listed;
   list >> listed;
   EXPECT_TRUE(same(listed, specials)) << print(specials);

   RCPtr<Matrix<float>> m(new Matrix<float>(2, 3));
   // Copying six values through the pointer to row 0 relies on the matrix keeping its elements in
   // one contiguous block, as does the comparison below.
   std::copy(specials.begin(), specials.end(), (*m)[0]);
   ObjectRef mb = parse(print(m));
   const auto &mr = object_cast<Matrix<float>>(mb);
   EXPECT_TRUE(same({mr[0], mr[0] + 6}, specials)) << print(m);

   ObjectRef c = parse(print(ObjectRef(NetCType<std::complex<float>>::alloc({inf, -nan_}))));
   std::complex<float> z = dereference_cast<std::complex<float>>(c);
   // The parts are checked one by one, because a complex number with a NaN part is unequal even to
   // itself.
   EXPECT_EQ(z.real(), inf);
   EXPECT_TRUE(std::isnan(z.imag()));
}

// Ordinary numbers read as before; words that only look like the special
// values and signs without digits are still refused.
TEST(NumberTextTest, ReaderCases) {
   // rest is what must still be unread after the number, which shows where the reader stopped.
   // value and rest are not looked at when ok is false.
   struct Case {
      const char *text;
      bool ok;
      float value;
      const char *rest;
   } cases[] = {
       {"  12.5e-1 x", true, 1.25f, " x"}, {"+3>", true, 3, ">"},      {"-.5 ", true, -0.5f, " "},
       {"inf>", true, inf, ">"},           {"-inf ", true, -inf, " "}, {"nan", true, nan_, ""},
       {"infinity", true, inf, ""},        {"nanx", false, 0, ""},     {"in", false, 0, ""},
       {"- 5", false, 0, ""},              {"x", false, 0, ""},        {"", false, 0, ""},
   };
   for (const Case &c : cases) {
      std::istringstream in(c.text);
      float value = 0;
      readNumber(in, value);
      EXPECT_EQ(!in.fail(), c.ok) << c.text;
      if (!c.ok) continue;
      EXPECT_TRUE(same(value, c.value)) << c.text;
      in.clear();
      // These iterators take characters straight from the buffer without skipping white space, so
      // the leading space of " x" is kept.
      std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(rest, c.rest) << c.text;
   }

   for (const char *bad : {"<float nanx >", "<Vector<float> 1 - >"})
      EXPECT_NE(thrownText([&] { parse(bad); }), "") << bad;

   std::complex<float> z;
   // z still holds (1,-2) after the first case, so the other two also prove that a left-out
   // imaginary part is set to 0 and not kept.
   for (auto [text, expected] : {std::pair{"(1,-2)", std::complex<float>(1, -2)}, {"(3)", {3, 0}}, {"4", {4, 0}}}) {
      std::istringstream in(text);
      readNumber(in, z);
      EXPECT_FALSE(in.fail()) << text;
      EXPECT_EQ(z, expected) << text;
   }
   std::istringstream open("(1;2)");
   readNumber(open, z);
   EXPECT_TRUE(open.fail());
}

// The vector writer's short path gives the inserter's text to the byte, for
// floats and doubles at every precision, special values included, and
// leaves streams with other flags, a width or another locale to the inserter.
TEST(NumberTextTest, WriterGivesTheInsertersText) {
   std::vector<double> values{0.0, -0.0, 1.0, 0.1, 1e-45, 1.17549435e-38, 3.4028235e38, 123456789.0, 1e300,
                              4.9e-324, 0.000123456, 99999.95};
   for (float x : specials) values.push_back(x);
   // The fixed seed and unsigned arithmetic, which wraps modulo 2^32, give the same 2000 values in
   // each run, so a failure can be repeated.
   std::uint32_t state = 12345;
   for (int i = 0; i < 2000; i++) {
      state = state * 1664525u + 1013904223u;
      const int exponent = static_cast<int>(state % 80) - 40;
      // state >> 8 leaves 24 bits, as many as a float's significand holds, so the later cast to
      // float is exact. The exponent runs from -40 to 39, and the lowest bit of state picks the
      // sign.
      values.push_back(std::ldexp(static_cast<double>(state >> 8), exponent - 24) * ((state & 1) ? -1 : 1));
   }
   // Empty when both texts agree.
   const auto differ = [](std::ostringstream &a, std::ostringstream &b, auto value) {
      // str("") empties the text but leaves precision, flags and locale alone, so what the caller
      // set once applies to the values that follow.
      a.str("");
      b.str("");
      a << " " << value;
      writeReals(b, std::span<const decltype(value)>(&value, 1));
      return a.str() == b.str() ? std::string() : a.str() + " written as " + b.str();
   };
   std::ostringstream plain, fast;
   // Nine digits tell apart any two floats and 17 any two doubles; 30 asks for more than either
   // needs.
   for (int precision : {0, 1, 3, 6, 9, 17, 30}) {
      plain.precision(precision);
      fast.precision(precision);
      for (double v : values) {
         EXPECT_EQ(differ(plain, fast, v), "") << "precision " << precision;
         EXPECT_EQ(differ(plain, fast, static_cast<float>(v)), "") << "precision " << precision;
      }
   }
   plain.precision(6);
   fast.precision(6);
   const auto other = [&](auto change) {
      change(plain);
      change(fast);
      for (double v : {1.5, -2e-7, 1234567.0}) EXPECT_EQ(differ(plain, fast, v), "");
   };
   other([](std::ostream &s) { s.setf(std::ios::fixed, std::ios::floatfield); });
   other([](std::ostream &s) { s.setf(std::ios::showpos | std::ios::scientific | std::ios::uppercase); });
   // flags() replaces what the two changes above left behind, since both streams keep their state
   // between calls. A width lasts for one insertion, so it pads the space before 1.5 and nothing
   // after it.
   other([](std::ostream &s) {
      s.flags(std::ios::dec | std::ios::skipws);
      s.width(12);
   });
   std::ostringstream grouped;
   struct Comma : std::numpunct<char> {
      char do_decimal_point() const override { return ','; }
   };
   // The locale owns the facet and deletes it with its last copy, so this new needs no delete.
   grouped.imbue(std::locale(std::locale::classic(), new Comma));
   const double half[] = {2.5, -0.5};
   writeReals(grouped, std::span<const double>(half));
   EXPECT_EQ(grouped.str(), " 2,5 -0,5");

   // A long vector is written in pieces.
   std::vector<float> many(3000);
   // Texts of mixed length, such as 1, 0.5 and 0.333333, let a value lost or cut where two pieces
   // join show up in the comparison.
   for (std::size_t i = 0; i < many.size(); i++) many[i] = 1.0f / (1.0f + i);
   std::ostringstream whole, pieces;
   for (float x : many) whole << " " << x;
   writeReals(pieces, std::span<const float>(many));
   EXPECT_EQ(pieces.str(), whole.str());
}
