/*
 * Checks a mixture of diagonal Gaussians kept as packed rows of floats: its row layout, scoring,
 * text and binary forms, and training by repeated splitting. Small hand-written mixtures give
 * scores that can be worked out by hand, while mixtures trained on seeded random frames serve the
 * round trips. Training reports on standard output and standard error, so the tests run it under
 * captured, either to read those reports or to keep them out of the log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BinIO.h"
#include "DiagGMM.h"
#include "IExtensions.h"
#include "gmm_fixtures.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

// One component of dimension 2: means (1, 2), weight row (-0.5, -0.25, 3).
const char *kOne = "<DiagGMM <nbGauss 1> <dimensions 2> <data 1 2 0 -0.5 -0.25 3> >";

// The reference lives only as long as the object behind o, so a temporary from parse must be used
// within the same expression.
DiagGMM &asDiag(const ObjectRef &o) { return object_cast<DiagGMM>(o); }

// What f writes to standard output and standard error.
struct Output {
   std::string out, err;
};
// Runs f with std::cout pointed at a local buffer. The old buffer must be put back on both paths,
// before the local one is destroyed, or later output would go to a dead object; hence the catch
// that restores and rethrows.
template <class F>
Output captured(F &&f) {
   Output o;
   std::ostringstream out;
   std::streambuf *saved = std::cout.rdbuf(out.rdbuf());
   try {
      o.err = capturedStderr(f);
   } catch (...) {
      std::cout.rdbuf(saved);
      throw;
   }
   std::cout.rdbuf(saved);
   o.out = out.str();
   return o;
}

// Odd dimensions are shifted by 0, 4 or 8 according to f % 3, which gives three clusters; even
// dimensions are plain noise. The same seed gives the same frames within a build.
Frames randomFrames(int n, int dim, unsigned seed) {
   std::mt19937 gen(seed);
   std::normal_distribution<float> noise(0, 1);
   std::vector<std::vector<float>> values(n, std::vector<float>(dim));
   for (int f = 0; f < n; f++)
      for (int d = 0; d < dim; d++) values[f][d] = noise(gen) + (f % 3) * 4.0f * (d % 2);
   return Frames(values);
}

// Splits levels times, so it asks for 1 << levels components: 2 levels give 4. The fixed srand
// makes whatever training draws from rand repeatable.
DiagGMM trained(const Frames &frames, int dim, int levels) {
   DiagGMM gmm;
   srand(7);
   captured([&] { gmm.train(frames.pointers, dim, 1 << levels, levels); });
   return gmm;
}

// Copies the whole block, padding included. Mean and weight rows alternate, two per component, so
// the block holds 2 * aug * nbGauss floats from the first mean row on; 2L makes the product a
// long.
std::vector<float> rows(const DiagGMM &gmm) {
   const int aug = DiagGMM::augmentedDim(gmm.getDim());
   const float *start = gmm.meanRow(0);
   return std::vector<float>(start, start + 2L * aug * gmm.getNbGauss());
}

}  // namespace

// A row holds dim values and one constant, rounded up to a multiple of four: 3 + 1 stays 4, while
// 4 + 1 becomes 8.
TEST(DiagGMM, RowsArePaddedToFourAndAligned) {
   for (auto [dim, aug] : {std::pair{0, 4}, {3, 4}, {4, 8}, {12, 16}}) {
      DiagGMM gmm;
      gmm.allocate(dim, 3);
      EXPECT_EQ(DiagGMM::augmentedDim(dim), aug) << dim;
      // With mean and weight rows alternating, the weight row of component 2 is the sixth row and
      // starts 5 rows in.
      EXPECT_EQ(gmm.weightRow(2) - gmm.meanRow(0), 5 * aug);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(gmm.meanRow(0)) % 32, 0u);
   }
}

// The frame differs from the mean (1, 2) by (2, 0). The squares 4 and 0, times -0.5 and -0.25,
// plus the constant 3, give 1.
TEST(DiagGMM, ScoresTheBestComponent) {
   const float frame[] = {3, 2};
   EXPECT_FLOAT_EQ(asDiag(parse(kOne)).score(frame), 1.0f);
   // A second component that scores the same, and one that scores NaN: neither
   // replaces the first.
   const ObjectRef same =
       parse("<DiagGMM <nbGauss 3> <dimensions 2> <data 1 2 0 -0.5 -0.25 3 3 2 0 0 0 1 1 2 0 -0.5 -0.25 nan> >");
   EXPECT_FLOAT_EQ(asDiag(same).score(frame), 1.0f);
   // The second component's mean equals the frame, so its score is its constant, 1.5, which beats
   // 1.
   const ObjectRef better = parse("<DiagGMM <nbGauss 2> <dimensions 2> <data 1 2 0 -0.5 -0.25 3 3 2 0 -1 -1 1.5> >");
   EXPECT_FLOAT_EQ(asDiag(better).score(frame), 1.5f);
   // Without components the score is 0, for a parsed mixture and for a newly built one.
   EXPECT_EQ(asDiag(parse("<DiagGMM <nbGauss 0> <dimensions 2> <data > >")).score(frame), 0.0f);
   EXPECT_EQ(DiagGMM().score(frame), 0.0f);
}

// The engine reports no SSE, so scores come from the portable sum; the SSE
// routine is not built and refuses every call.
TEST(DiagGMM, ScoringNeverTakesTheMissingSseRoutine) {
   ASSERT_FALSE(IExtensions::haveSSE());
   const float frame[] = {3, 2};
   const ObjectRef gmm = parse(kOne);
   EXPECT_FLOAT_EQ(asDiag(gmm).score(frame), 1.0f);
   // The flag is shared by the whole program. It is put back before the assertion, and
   // thrownMessage catches the exception, so later tests do not see it set.
   IExtensions::isse = true;
   const std::string message = thrownMessage([&] { asDiag(gmm).score(frame); });
   IExtensions::isse = false;
   EXPECT_EQ(message, "Trying to use SSE routine, but code not compiled for SSE support");
}

TEST(DiagGMM, TextFormReadsBackToTheFormatsPrecision) {
   const Frames frames = randomFrames(200, 5, 1);
   const DiagGMM gmm = trained(frames, 5, 2);
   const std::string text = print(gmm);
   EXPECT_EQ(text.rfind("<DiagGMM \n<nbGauss 4>\n<dimensions 5>\n<data ", 0), 0u) << text;
   const ObjectRef back = parse(text);
   ASSERT_EQ(asDiag(back).getNbGauss(), 4);
   // The sizes are asserted before the loop, since it indexes both vectors by the length of a.
   const std::vector<float> a = rows(gmm), b = rows(asDiag(back));
   ASSERT_EQ(a.size(), b.size());
   // The tolerance grows with the value, because text keeps a number of digits rather than a fixed
   // step: near 0 it is 1e-5, at 1000 about 0.01.
   for (std::size_t i = 0; i < a.size(); i++) EXPECT_NEAR(a[i], b[i], 1e-5 * (1 + std::fabs(a[i]))) << i;
   EXPECT_EQ(print(back), text);
}

// A second object follows the binary one in the stream. It can be read intact only if the
// mixture's reader took its own bytes and no more.
TEST(DiagGMM, BinaryFormRoundTripsBitForBit) {
   const Frames frames = randomFrames(200, 7, 2);
   const DiagGMM gmm = trained(frames, 7, 3);
   std::ostringstream out;
   gmm.serialize(out);
   out << "<Vector<float> 5 >";
   std::istringstream in(out.str());
   ObjectRef back, next;
   in >> back >> next;
   const std::vector<float> a = rows(gmm), b = rows(asDiag(back));
   ASSERT_EQ(a.size(), b.size());
   // Comparing bytes is stricter than comparing floats: it tells -0 from 0 and covers the padding
   // as well.
   EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
   EXPECT_EQ(print(next), "<Vector<float> 5 > ");
}

TEST(DiagGMM, TextReaderRefusesBrokenItems) {
   // A component of dimension 2 takes six numbers, a mean row and a weight row of three each. The
   // second case gives five, so the reader meets the closing bracket where a number is due.
   const std::pair<const char *, const char *> cases[] = {
       {"<DiagGMM <size 2> >", "DiagGMM::readFrom : unknown argument: size"},
       {"<DiagGMM <nbGauss 1> <dimensions 2> <data 1 2 0 -0.5 -0.25> >",
        "DiagGMM::readFrom : Parse error trying to build data"},
       {"<DiagGMM <nbGauss 1>>", "DiagGMM::readFrom : Parse error: '>' expected "},
       {"<DiagGMM nbGauss 1> >", "DiagGMM::readFrom : Parse error: '<' expected"},
       {"<DiagGMM <data 1 2 0 -0.5 -0.25 3> <nbGauss 1> <dimensions 2> >",
        "DiagGMM::readFrom : data before nbGauss and dimensions"},
       {"<DiagGMM <nbGauss 1> <data 1 2 0 -0.5 -0.25 3> <dimensions 2> >",
        "DiagGMM::readFrom : data before nbGauss and dimensions"},
       {"<DiagGMM <nbGauss -1> <dimensions 2> <data > >",
        "DiagGMM::readFrom : -1 components of dimension 2 are out of range"},
       {"<DiagGMM <nbGauss 1000000> <dimensions 60000> <data 1 > >",
        "DiagGMM::readFrom : 1000000 components of dimension 60000 are out of range"},
       {"<DiagGMM <nbGauss 1> <dimensions -3> <data > >",
        "DiagGMM::readFrom : 1 components of dimension -3 are out of range"},
       // Sizes that no data follows would leave rows shorter than the sizes.
       {"<DiagGMM <nbGauss 1> <dimensions 2> <data 1 2 0 -0.5 -0.25 3> <nbGauss 50> >",
        "DiagGMM::readFrom : nbGauss and dimensions without data"},
       {"<DiagGMM <nbGauss 3> <dimensions 2> >", "DiagGMM::readFrom : nbGauss and dimensions without data"},
   };
   for (const auto &[text, message] : cases) EXPECT_EQ(thrownMessage([&] { parse(text); }), message) << text;

   // Items may repeat and come in any order before the data.
   const ObjectRef gmm = parse("<DiagGMM <dimensions 9> <nbGauss 1> <dimensions 2> <data 1 2 0 -0.5 -0.25 3> >");
   const float frame[] = {3, 2};
   EXPECT_FLOAT_EQ(asDiag(gmm).score(frame), 1.0f);
   // With no components there is nothing for a data item to hold, so its absence is accepted and
   // the dimension is kept.
   EXPECT_EQ(asDiag(parse("<DiagGMM <dimensions 3> <nbGauss 0> >")).getDim(), 3);
}

// The first three cases end right after the two sizes. A range message rather than one about
// missing data therefore shows that the sizes are judged before any data is read.
TEST(DiagGMM, BinaryReaderRefusesSizesBeforeAllocating) {
   auto header = [](int nbGauss, int dim) {
      std::ostringstream out;
      out << "{DiagGMM \n|";
      BinIO::write<int>(out, &nbGauss, 1);
      BinIO::write<int>(out, &dim, 1);
      return out.str();
   };
   // The 12 zero bytes make three floats, too few for even one component of dimension 2, so valid
   // sizes still end in an error.
   const std::pair<std::string, const char *> cases[] = {
       {header(-1, 2), "DiagGMM::unserialize : -1 components of dimension 2 are out of range"},
       {header(1 << 30, 39), "DiagGMM::unserialize : 1073741824 components of dimension 39 are out of range"},
       {header(2, 1 << 30), "DiagGMM::unserialize : 2 components of dimension 1073741824 are out of range"},
       {header(2, 2) + std::string(12, '\0'), "DiagGMM::unserialize : the data end early"},
       {"{DiagGMM \n|", "DiagGMM::unserialize : no sizes"},
   };
   for (const auto &[bytes, message] : cases) EXPECT_EQ(thrownMessage([&] { parse(bytes); }), message) << message;
}

// The frames (0, 0) and (2, 4) have mean (1, 2) and variances 1 and 4. The weights hold -1 /
// variance, so -1 / weight gives the variances back, and the constant is half the log of 1 * 0.25.
TEST(DiagGMM, OneLevelIsTheGlobalStatistics) {
   std::vector<std::vector<float>> values = {{0, 0}, {2, 4}};
   const Frames frames(values);
   DiagGMM gmm;
   const Output o = captured([&] { gmm.train(frames.pointers, 2, 1, 0); });
   EXPECT_EQ(o.err, "");
   const float *mean = gmm.meanRow(0), *weight = gmm.weightRow(0);
   EXPECT_EQ(std::vector<float>(mean, mean + 4), (std::vector<float>{1, 2, 0, 0}));
   EXPECT_FLOAT_EQ(-1 / weight[0], 1.0f);
   EXPECT_FLOAT_EQ(-1 / weight[1], 4.0f);
   EXPECT_NEAR(weight[2], 0.5 * std::log(0.25), 1e-6);
   EXPECT_EQ(weight[3], 0.0f);
   // The printed mixture carries what was trained: two frames, weight 1.
   EXPECT_EQ(o.out,
             "<GMM\n<nb_gaussians 1>\n<mode 0>\n<nb_frames_aligned 2>\n<dimensions 2>\n<apriori <Vector 0 > >\n"
             "<gaussians <Vector  <Gaussian\n<dimension 2> <accum_count 2>\n<mean <Mean\n<dimension 2 > <mode 1>\n"
             "<data 1 2 > >\n>\n<covariance <DiagonalCovariance\n<dimension 2>\n<mode 3>\n<data 1 0.25 >\n>\n>\n>\n"
             ">\n>\n>\n");
}

TEST(DiagGMM, SplittingTrainsEveryLevelAndPrintsTheTrainedWeights) {
   // Dimension 1 is 0 in every frame: its variance is floored everywhere.
   std::vector<std::vector<float>> values;
   // Dimension 0 falls into four groups of 15 frames starting at 0, 10, 20 and 30, each spread
   // over at most 0.6, so four components have something to separate.
   for (int f = 0; f < 60; f++) values.push_back({static_cast<float>(f % 4) * 10 + (f % 7) * 0.1f, 0});
   const Frames frames(values);
   DiagGMM gmm;
   srand(3);
   const Output o = captured([&] { gmm.train(frames.pointers, 2, 4, 2); });
   // One line is expected for each split; the run without splits in the test before this one
   // expects none.
   EXPECT_EQ(o.err, "level 0\nlevel 1\n");
   ASSERT_EQ(gmm.getNbGauss(), 4);
   double weights = 0;
   long counts = 0;
   for (int k = 0; k < 4; k++) {
      // -1 / variance is -1000 here, which puts the floor at 0.001.
      EXPECT_FLOAT_EQ(gmm.weightRow(k)[1], -1000.0f) << k;
      // 17 is the length of the searched text, so reading starts at the first log weight. The loop
      // below reads k + 1 numbers and keeps the last, the one of component k.
      std::istringstream apriori(o.out.substr(o.out.find("<apriori <Vector ") + 17));
      double logWeight = 0;
      for (int i = 0; i <= k; i++) apriori >> logWeight;
      weights += std::exp(logWeight);
   }
   EXPECT_NEAR(weights, 1.0, 1e-5);
   // Adds up the count printed for every Gaussian; 13 is the length of the searched text, so atol
   // starts at the number.
   for (std::size_t at = o.out.find("<accum_count "); at != std::string::npos;
        at = o.out.find("<accum_count ", at + 1))
      counts += std::atol(o.out.c_str() + at + 13);
   // The tolerance of 2 allows half a frame for each of the four components.
   EXPECT_NEAR(counts, 60, 2);
   EXPECT_NE(o.out.find("<nb_frames_aligned 60>"), std::string::npos);
}

// The component count must be 1 << levels, so 3 components for 2 levels are refused, as 4 are
// needed. The last case does match, 1 << 30 for 30 levels, and is stopped by the size limit
// instead.
TEST(DiagGMM, TrainingRefusesWhatItCannotBuild) {
   const Frames frames({{1, 2}});
   const Frames none({});
   DiagGMM gmm;
   EXPECT_EQ(thrownMessage([&] { gmm.train(none.pointers, 2, 1, 0); }), "DiagGMM::train : no frames to train on");
   EXPECT_EQ(thrownMessage([&] { gmm.train(frames.pointers, 2, 3, 2); }), "DiagGMM::train : 3 components for 2 levels");
   EXPECT_EQ(thrownMessage([&] { gmm.train(frames.pointers, 2, 1, -1); }), "DiagGMM::train : 1 components for -1 levels");
   EXPECT_EQ(thrownMessage([&] { gmm.train(frames.pointers, 2, 1 << 30, 30); }),
             "DiagGMM: 1073741824 components of dimension 2 are out of range");
}
