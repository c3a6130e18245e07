// Means, diagonal covariances and Gaussians: the accumulate/real cycle, their
// text forms and their errors.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "covariance.h"
#include "gaussian.h"
#include "mean.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

template <class T>
RCPtr<T> readPart(const std::string &text) {
   std::istringstream in(text);
   // The part starts default-constructed, so its dimension and contents have to come from the
   // text.
   RCPtr<T> part(new T);
   in >> *part;
   return part;
}

// A real-mode Gaussian estimated from frames.
RCPtr<Gaussian> estimated(const std::vector<std::vector<float>> &frames) {
   // The dimension is the length of the first frame, so frames must not be empty. The others need
   // at least that length, since accum_frame gets a bare pointer.
   RCPtr<Gaussian> g(new Gaussian(static_cast<int>(frames[0].size()), NewDiagonalCovariance));
   for (const auto &f : frames) g->accum_frame(f.data());
   g->to_real();
   return g;
}

}  // namespace

TEST(Gaussian, EstimatesMeanAndFlooredInverseVariance) {
   RCPtr<Gaussian> g = estimated({{1, 10}, {3, 10}, {5, 10}});
   // The covariance uses a count raised by 0.001, which keeps norm finite with no frames at all.
   // The mean divides by the plain count, 9 / 3 = 3, so the two must not share one divisor.
   const double n = 3, norm = 1 / (n + 0.001);
   // Here q0 is 35 - 81 / 3.001, about 8.009. Times norm that is a variance near 2.669, and with
   // the 0.001 floor the stored inverse is about 0.3746.
   const double q0 = 1 + 9 + 25 - 81 * norm;  // centred sum of squares of 1, 3, 5
   // The second coordinate is constant, yet the raised count leaves q1 near 0.1 instead of 0. The
   // inverse is then about 29.1.
   const double q1 = 300 - 900 * norm;
   Mean &m = *g->getMean();
   Covariance &c = *g->getCovariance();
   EXPECT_DOUBLE_EQ(m[0], 3);
   EXPECT_DOUBLE_EQ(m[1], 10);
   EXPECT_EQ(m.getMode(), 1);
   EXPECT_EQ(c.getMode(), Covariance::INVERSE);
   EXPECT_DOUBLE_EQ(c[0], 1 / (q0 * norm + 0.001));
   EXPECT_DOUBLE_EQ(c[1], 1 / (q1 * norm + 0.001));
   EXPECT_EQ(g->get_accum_count(), 3);

   // Distance: squared Mahalanobis plus half the log of the variances.
   const float x[] = {2, 11};
   // The mean is (3, 10), so both differences have square 1 and just the inverse variances remain.
   // Since c holds inverses, subtracting half their logs adds half the logs of the variances.
   const double expected = c[0] * 1 + c[1] * 1 - 0.5 * (std::log(c[0]) + std::log(c[1]));
   EXPECT_NEAR(g->mahalanobis(x), expected, 1e-9 * std::abs(expected));

   // Back to accumulate mode: all sums and counts cleared.
   g->reset_to_accum_mode();
   EXPECT_EQ(m.getMode(), 0);
   EXPECT_EQ(m[0], 0);
   EXPECT_EQ(c[1], 0);
   EXPECT_EQ(c.getAccum(), 0);
   EXPECT_EQ(g->get_accum_count(), 0);
}

// The mean becomes 0 / 0, hence NaN, while the covariance has a zero sum and gives 1 / (0 + 0.001)
// = 1000. The NaN carries into the distance, so an untrained Gaussian cannot pass for one with a
// real score.
TEST(Gaussian, WithoutFramesHasNanMeanAndFloorInverse) {
   RCPtr<Gaussian> g(new Gaussian(2, NewDiagonalCovariance));
   g->to_real();
   EXPECT_TRUE(std::isnan((*g->getMean())[0]));
   EXPECT_DOUBLE_EQ((*g->getCovariance())[1], 1000);
   const float x[] = {0, 0};
   EXPECT_TRUE(std::isnan(g->mahalanobis(x)));
}

TEST(Gaussian, CopySharesNothingAndKeepsCount) {
   RCPtr<Gaussian> g = estimated({{1, 2}, {3, 4}});
   Gaussian copy(*g);
   EXPECT_NE(copy.getMean(), g->getMean());
   EXPECT_NE(copy.getCovariance(), g->getCovariance());
   EXPECT_EQ(copy.get_accum_count(), 2);
   EXPECT_EQ(print(copy), print(*g));
   (*copy.getMean())[0] = 99;
   // The frames average to (1 + 3) / 2 = 2 in the first coordinate, and the 99 written into the
   // copy must not reach it.
   EXPECT_EQ((*g->getMean())[0], 2);
   // A copied covariance keeps the values but not the frame count.
   RCPtr<Covariance> c(g->getCovariance()->copy());
   EXPECT_EQ(c->getAccum(), 0);
   EXPECT_EQ((*c)[1], (*g->getCovariance())[1]);
}

// The second index is ignored, even when it lies past the dimension, as 5 does here. An
// off-diagonal access therefore yields the variance of that row and not zero, and writing through
// it changes that variance.
TEST(DiagonalCovariance, AnyColumnIsTheDiagonalElement) {
   DiagonalCovariance c(3);
   c[2] = 7;
   EXPECT_EQ(&c(2, 0), &c[2]);
   EXPECT_EQ(&c(2, 5), &c[2]);
}

// Operations used in the wrong mode throw the system's exception, which the
// runner's handlers catch, rather than a bare string.
TEST(DiagonalCovariance, ModeErrorsAreSystemExceptions) {
   const float x[] = {0, 0};
   const double m[] = {0, 0};
   DiagonalCovariance accumulating(2);
   DiagonalCovariance odd(2);
   // Mode 5 is one that neither invert nor processMean handles, so both calls end in their error.
   odd.setMode(5);
   RCPtr<Mean> mean(new Mean(2, 0.0));
   struct Case {
      const char *message;
      std::function<void()> call;
   } cases[] = {
       {"DiagonalCovariance::mahalanobisDistance", [&] { accumulating.mahalanobisDistance(x, m); }},
       {"DiagonalCovariance::compute_determinant", [&] { accumulating.compute_determinant(); }},
       {"DiagonalCovariance::invert", [&] { odd.invert(); }},
       {"DiagonalCovariance::processMean", [&] { odd.processMean(mean); }},
   };
   // Only the method's name is looked for, so the exception's text may carry more around it.
   for (const Case &c : cases) EXPECT_EQ(thrownText<GeneralException>(c.call).find(c.message) != std::string::npos, true) << c.message;

   // Inverted, they return at once.
   DiagonalCovariance inverted(1);
   inverted.accumFrame(x);
   inverted.invert();
   // The value is kept before the second invert and the processMean call, so a change made by
   // either one shows up in the comparison.
   const double once = inverted[0];
   inverted.invert();
   inverted.processMean(mean);
   EXPECT_EQ(inverted[0], once);
}

// toReal divides by the frame count and leaves that count in place. The sum 2 + 4 = 6 becomes 3 on
// the first call and 1.5 on the second, so callers must convert exactly once per accumulation.
TEST(Mean, ConvertsByCountWithoutModeGuard) {
   Mean m(2, 0.0);
   const float a[] = {2, 4}, b[] = {4, 8};
   m.accumFrame(a);
   m.accumFrame(b);
   m.toReal();
   EXPECT_EQ(m[0], 3);
   m.toReal();  // divides again
   EXPECT_EQ(m[0], 1.5);
}

// A Mean is also a vector of doubles, whose pool must never recycle it.
TEST(Mean, IsNotRecycledAsAPooledVector) {
   { RCPtr<Mean> m(new Mean(3, 1.0)); }
   // The Mean's last handle is gone by now, and the request has the same length of 3. Had the Mean
   // gone into the vector pool, this call could hand it back and the cast below would succeed.
   RCPtr<Vector<double>> v(Vector<double>::alloc(3));
   EXPECT_EQ(dynamic_cast<Mean *>(v.get()), nullptr);
}

TEST(PartsText, RoundTripsInEveryMode) {
   RCPtr<Gaussian> real = estimated({{1.5f, -2}, {2.5f, 4}});
   RCPtr<Gaussian> accumulating(new Gaussian(2, NewDiagonalCovariance));
   const float f[] = {1, 2};
   accumulating->accum_frame(f);
   // The two Gaussians cover both modes, since the text holds either finished values or running
   // sums with their count.
   for (const RCPtr<Gaussian> &g : {real, accumulating}) {
      const std::string text = print(*g);
      EXPECT_EQ(print(parse(text)), text);
      EXPECT_EQ(print(*readPart<Mean>(print(*g->getMean()))), print(*g->getMean()));
      // The static type here is the base Covariance, so parse is used to build the concrete class
      // that the text names.
      EXPECT_EQ(print(parse(print(*g->getCovariance()))), print(*g->getCovariance()));
   }
   // The data are (1.5 + 2.5) / 2 = 2 and (-2 + 4) / 2 = 1. Spaces and line breaks are part of the
   // expected form.
   EXPECT_EQ(print(*real->getMean()), "<Mean \n<dimension 2> <mode 1> \n<data 2 1> >\n");
   // While accumulating, the data are sums of squares: the single frame (1, 2) gives 1 and 4.
   EXPECT_EQ(print(*accumulating->getCovariance()),
             "<DiagonalCovariance\n<dimension 2>\n<mode 0>\n<accum_count 1> \n<data 1 4>\n>\n");
   // In real mode the mean's count is not written, and reads back as 0.
   EXPECT_EQ(readPart<Mean>(print(*real->getMean()))->getAccum(), 0);
}

// Zero is a valid dimension. A reader that took 0 to mean that no dimension was given would refuse
// these texts.
TEST(PartsText, DimensionZeroReadsBack) {
   for (const std::string &text : {print(Mean(0, 0.0)), print(DiagonalCovariance(0)),
                                   print(Gaussian(0, NewDiagonalCovariance))}) {
      ObjectRef o = parse(text);
      EXPECT_EQ(print(o), text);
   }
}

TEST(PartsText, KeysInAnyOrderAndRepeated) {
   // The later key wins: dimension 2 replaces dimension 1 along with its single value 5, and the
   // second data list is read at the new length.
   RCPtr<Mean> m = readPart<Mean>("<Mean <mode 1 > <dimension 1 > <data 5 > <dimension 2 > <data 1 2 > >");
   EXPECT_EQ(print(*m), "<Mean \n<dimension 2> <mode 1> \n<data 1 2> >\n");
   RCPtr<Gaussian> g = readPart<Gaussian>("<Gaussian <meanID 4 > <covarianceID 2 > >");
   // Keys absent from the text print with the value 0, and the IDs come out mean first whatever
   // order they were read in.
   EXPECT_EQ(print(*g), "<Gaussian \n<dimension 0> <accum_count 0> \n<meanID 4>\n<covarianceID 2>\n>\n");
}

TEST(PartsText, RefusesBadTexts) {
   const struct {
      const char *text, *message;
   } cases[] = {
       {"<Mean <data 1 2> >", "Mean::readFrom : dimension must be specified before data"},
       {"<Mean <mode 1> >", "Mean::readFrom : dimension must be specified"},
       {"<Mean <dimension -2> >", "Mean::readFrom : dimension out of range: -2"},
       {"<Mean <dimension 99999999999> >", "Mean::readFrom : dimension out of range: 99999999999"},
       // Parts without data: a list of them must not claim gigabytes.
       {"<Mean <dimension 65537> >", "Mean::readFrom : dimension out of range: 65537"},
       {"<DiagonalCovariance <dimension 1048576> >", "DiagonalCovariance::readFrom : dimension out of range: 1048576"},
       {"<Mean <size 2> >", "Mean::readFrom : unknown argument: size"},
       {"<Mean <dimension x> >", "Mean::readFrom : Parse error trying to build dimension"},
       {"<Mean <dimension 2> <data 1 x> >", "Mean::readFrom : Parse error trying to build data"},
       {"<Mean <dimension 1> <data 1 2> >", "Mean::readFrom : Parse error: '>' expected "},
       {"<DiagonalCovariance <data 1> >", "DiagonalCovariance::readFrom : dimension must be specified before data"},
       {"<DiagonalCovariance <dimension -1> >", "DiagonalCovariance::readFrom : dimension out of range: -1"},
       {"<DiagonalCovariance <mode x> >", "DiagonalCovariance::readFrom : Parse error trying to build mode"},
       {"<Gaussian <dimension -3> >", "Gaussian::readFrom : dimension out of range: -3"},
       {"<Gaussian <weight 1> >", "Gaussian::readFrom : unknown argument: weight"},
       {"<Gaussian <mean <Vector 1 2> > >", "ObjectParser::isValidType : Parser expected type Mean and got Vector"},
       {"<Gaussian <mean 3 > >", "Gaussian::readFrom : Parse error trying to build mean"},
       {"<Gaussian <dimension 2> <meanID 1> >", "Gaussian::readFrom : mean or covariance missing"},
       {"<Gaussian <covariance <Mean <dimension 0> > > >",
        "Something is wrong in RCPtr::operator=, this should not happen."},
   };
   // Messages are compared whole, trailing spaces included. The dimension 99999999999 does not fit
   // a 32-bit int yet is echoed in full, so it must not be narrowed before the range check.
   for (const auto &c : cases) EXPECT_EQ(thrownMessage([&] { parse(c.text); }), c.message) << c.text;
   // The longest frame a packed mixture takes still reads, data or not.
   EXPECT_EQ(object_cast<Mean>(parse("<Mean <dimension 65536> >")).getDimension(), 65536);
}
