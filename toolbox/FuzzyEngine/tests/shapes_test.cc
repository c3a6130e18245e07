/*
 * Checks the plain shape formulas first, then the function classes that give them names, points
 * and inference values. The formulas cover degree, area, centroid and the weighted centroid sum,
 * with the corner cases where a side or the whole shape has no width. The class tests cover the
 * height used for areas, the defaults, cloning and the text forms.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "TrapezoidalFunction.h"
#include "TriangularFunction.h"
#include "fuzzy_shapes.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::fuzzy;

namespace {

// NaN has two uses in the table below: as d it marks a triangle, and as x it is an input whose
// degree must be 0.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TEST(FuzzyShapes, Degrees) {
   struct Case {
      float a, b, c, d;  // d is NaN for a triangle
      float x, degree;
   };
   // Where a trapezoid side is vertical the two ends differ: with a = b = 0 the degree at 0 is 1,
   // but with c = d = 2 the degree at 2 is 0. A triangle with b = c = 2 still gives 1 at 2.
   const Case cases[] = {
       {0, 1, 2, 3, 0, 0},      {0, 1, 2, 3, 0.5f, 0.5f}, {0, 1, 2, 3, 1, 1},   {0, 1, 2, 3, 2, 1},
       {0, 1, 2, 3, 2.5f, 0.5f}, {0, 1, 2, 3, 3, 0},       {0, 1, 2, 3, -1, 0},  {0, 1, 2, 3, 4, 0},
       {0, 0, 2, 3, 0, 1},      {0, 1, 1, 3, 1, 1},       {0, 1, 2, 2, 2, 0},   {0, 1, 2, 3, kNaN, 0},
       {0, 1, 2, kNaN, 0, 0},   {0, 1, 2, kNaN, 1, 1},    {0, 1, 2, kNaN, 1.5f, 0.5f}, {0, 1, 2, kNaN, 2, 0},
       {0, 1, 2, kNaN, kNaN, 0},
       // A peak on a corner is still the peak.
       {0, 0, 2, kNaN, 0, 1},   {0, 2, 2, kNaN, 2, 1},    {1, 1, 1, kNaN, 1, 1}, {0, 0, 2, kNaN, 1, 0.5f},
   };
   for (const Case &k : cases) {
      // The mark has to be tested with isnan, since NaN compares unequal even to itself.
      const float got = std::isnan(k.d) ? triangleDegree(k.a, k.b, k.c, k.x) : trapezoidDegree(k.a, k.b, k.c, k.d, k.x);
      EXPECT_FLOAT_EQ(got, k.degree) << k.a << " " << k.b << " " << k.c << " " << k.d << " at " << k.x;
   }
}

TEST(FuzzyShapes, AreasAndCentroids) {
   EXPECT_FLOAT_EQ(trapezoidArea(0, 1, 2, 3, 1), 2);
   // The height scales the whole shape instead of cutting off its top: 0.5 * (3 + 1) / 2 = 1,
   // where a cut at 0.5 would leave 1.25.
   EXPECT_FLOAT_EQ(trapezoidArea(0, 1, 2, 3, 0.5f), 1);
   EXPECT_FLOAT_EQ(trapezoidArea(0, 1, 4, 6, 1), 4.5f);
   EXPECT_FLOAT_EQ(triangleArea(0, 1, 2, 0.5f), 0.5f);
   EXPECT_FLOAT_EQ(trapezoidCentroid(0, 1, 2, 3), 1.5f);
   // The left triangle, the middle and the right triangle have areas 0.5, 3 and 1 and centroids
   // 2/3, 2.5 and 14/3. The weighted sum 12.5 over the area 4.5 gives 25/9.
   EXPECT_FLOAT_EQ(trapezoidCentroid(0, 1, 4, 6), 25.0f / 9);
   EXPECT_FLOAT_EQ(triangleCentroid(0, 1, 3), 4.0f / 3);
   EXPECT_FLOAT_EQ(trapezoidCentroid(0, 0, 2, 2), 1);
   // A shape without width has its centroid at its point, not at 0/0.
   EXPECT_FLOAT_EQ(trapezoidCentroid(7, 7, 7, 7), 7);
   EXPECT_FLOAT_EQ(triangleCentroid(-2, -2, -2), -2);
}

TEST(FuzzyShapes, MinMaxAndCentroidSum) {
   const float values[] = {0.4f, 0.2f, 0.9f};
   EXPECT_FLOAT_EQ(minimumOf(values, 3), 0.2f);
   EXPECT_FLOAT_EQ(maximumOf(values, 3), 0.9f);
   CentroidSum sum;
   EXPECT_EQ(sum.value(), 0);
   // The weight comes first and the position second: (12.5 * 25 + 12.5 * 75) / 25 = 50.
   sum.add(12.5f, 25);
   sum.add(12.5f, 75);
   EXPECT_FLOAT_EQ(sum.value(), 50);
   CentroidSum idle;
   // A total weight of zero must give 0, not the position 25 and not 0/0.
   idle.add(0, 25);
   EXPECT_EQ(idle.value(), 0);
}

// The height of a function is its single inference value, else 1.
TEST(FuzzyFunctions, HeightComesFromASingleInferenceValue) {
   TrapezoidalFunction f("F", 0, 1, 2, 3);
   EXPECT_FLOAT_EQ(f.get_area(), 2);
   f.push_inference_value(0.25f);
   EXPECT_FLOAT_EQ(f.get_area(), 0.5f);
   // With two values the height goes back to 1, so the area is 2 again; the values are neither
   // added nor averaged.
   f.push_inference_value(0.75f);
   EXPECT_FLOAT_EQ(f.get_area(), 2);
   f.reset_inference_values();
   EXPECT_FLOAT_EQ(f.get_area(), 2);
   TriangularFunction t("T", 0, 1, 2);
   t.push_inference_value(0.5f);
   EXPECT_FLOAT_EQ(t.get_area(), 0.5f);
   EXPECT_EQ(t.get_bounds().size(), 3u);
   EXPECT_EQ(f.get_bounds(), (std::vector<float>{0, 1, 2, 3}));
   EXPECT_EQ(f.get_type(), "Trapezoidal");
   EXPECT_EQ(t.get_type(), "Triangular");
   EXPECT_EQ(t.get_upper_bound(), 2);
   EXPECT_EQ(f.get_upper_bound(), 3);
}

TEST(FuzzyFunctions, DefaultFunctionsHaveTheirPointsAtZero) {
   EXPECT_EQ(TrapezoidalFunction().get_bounds(), (std::vector<float>{0, 0, 0, 0}));
   EXPECT_EQ(TriangularFunction().get_bounds(), (std::vector<float>{0, 0, 0}));
   // A form that omits points leaves them at 0.
   ObjectRef partial = test::parse("<TriangularFunction <Name X > <C 4 > >");
   EXPECT_EQ(object_cast<TriangularFunction>(partial).get_bounds(), (std::vector<float>{0, 0, 4}));
}

TEST(FuzzyFunctions, TextFormsReadBack) {
   const std::string trapezoid = "<TrapezoidalFunction \n<Name WARM >\n<A 0 >\n<B 1.5 >\n<C 4 >\n<D 6 >\n >\n";
   const std::string triangle = "<TriangularFunction \n<Name COLD >\n<A -2 >\n<B 1 >\n<C 3 >\n >\n";
   for (const std::string &form : {trapezoid, triangle}) {
      ObjectRef f = test::parse(form);
      EXPECT_EQ(test::print(f), form);
      // Inference values are not part of the text form, so a function that was read starts without
      // them.
      EXPECT_TRUE(object_cast<FuzzyFunction>(f).get_inference_values().empty());
   }
   // Clones keep the inference values; reading repeats and reorders items.
   TriangularFunction t("T", 0, 1, 2);
   t.push_inference_value(0.5f);
   ObjectRef copy = t.clone();
   EXPECT_EQ(object_cast<FuzzyFunction>(copy).get_inference_values(), (std::vector<float>{0.5f}));
   ObjectRef reordered = test::parse("<TriangularFunction <C 3 > <A 1 > <Name N > <A 2 > >");
   // The later A replaces the earlier one, and B, which the form omits, stays 0.
   EXPECT_EQ(object_cast<TriangularFunction>(reordered).get_bounds(), (std::vector<float>{2, 0, 3}));
}

TEST(FuzzyFunctions, ReadingRefusesBadForms) {
   // The points allowed depend on the type: D belongs to the trapezoid and is unknown to the
   // triangle.
   const std::pair<const char *, const char *> cases[] = {
       {"<TrapezoidalFunction <A 1 > x", "TrapezoidalFunction::readFrom : Parse error: '<' expected"},
       {"<TrapezoidalFunction <E 1 > >", "TrapezoidalFunction::readFrom : unknown argument: E"},
       {"<TriangularFunction <D 1 > >", "TriangularFunction::readFrom : unknown argument: D"},
       {"<TriangularFunction <A x > >", "TriangularFunction::readFrom : Parse error trying to build A"},
       {"<TriangularFunction <A 1 2 > >", "TriangularFunction::readFrom : Parse error: '>' expected "},
   };
   for (const auto &[form, message] : cases) EXPECT_EQ(test::thrownMessage([&] { test::parse(form); }), message);
}
