/*
 * Checks a quantiser that passes a frame through several codebooks in turn, each stage coding the
 * residual the previous one left, and packs the stage classes into one number with the first stage
 * as the most significant digit. Codebooks come either from training on a fixed grid with a fixed
 * random seed, or from text literals small enough to work out by hand. The tests cover the
 * numbering in both directions, classification and its distance, training progress, faults of
 * inconsistent models, and the printed form with its parse errors.
 */
#include "msvq.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "model_fixtures.h"
#include "nvtest.h"
#include "vec.h"

using namespace NV;
using namespace NV::test;

namespace {

// 64 frames on a grid, so every stage finds frames for every class.
Frames grid(int length) {
   // Frame 6 of length 2 is (18 % 17, 24 % 17 + 0.1) = (1, 7.1). The pattern repeats after 17
   // frames, so the 64 rows hold 17 distinct points.
   std::vector<std::vector<float>> values;
   for (int i = 0; i < 64; i++) {
      std::vector<float> v(length);
      for (int j = 0; j < length; j++) v[j] = static_cast<float>((i * (j + 3)) % 17) + 0.1f * j;
      values.push_back(v);
   }
   return Frames(values);
}

MSVQ trained(const std::vector<int> &sizes, bool binary, int length = 2) {
   // A fixed seed makes a training run that draws from rand() repeatable.
   srand(11);
   Frames data = grid(length);
   MSVQ vq(sizes);
   // The progress lines are captured to keep them out of the test's own output.
   capturedStderr([&] { vq.train(data.pointers, length, binary); });
   return vq;
}

// Stage 0 offers 0 and 10, stage 1 corrects by -1 or 1, so classes 0 to 3 stand for the sums -1,
// 1, 9 and 11.
const char *kTwoStages =
    "<MSVQ <length 1> <stagesSizes <Vector 2 2 > > <stages <Vector "
    "<KMeans <means <Vector <Vector 0 > <Vector 10 > > > <length 1> > "
    "<KMeans <means <Vector <Vector -1 > <Vector 1 > > > <length 1> > > > >";

}  // namespace

TEST(MSVQ, ClassNumbersAreMixedRadix) {
   // The numbering has to agree before training, when just the requested sizes are known, and
   // after it, when the stages hold real codebooks.
   for (const MSVQ &vq : {MSVQ({4, 8, 2}), trained({4, 8, 2}, false)}) {
      EXPECT_EQ(vq.nbClasses(), 64);
      // The digit weights are 8 * 2 = 16, 2 and 1, so {3, 5, 1} gives 48 + 10 + 1 = 59.
      EXPECT_EQ(vq.ID2Vec({3, 5, 1}), 59);
      EXPECT_EQ(vq.Vec2ID(59), (std::vector<int>{3, 5, 1}));
      for (int id = 0; id < 64; id++) EXPECT_EQ(vq.ID2Vec(vq.Vec2ID(id)), id);
   }
}

TEST(MSVQ, WithoutStagesEverythingIsClassZero) {
   MSVQ vq;
   const float x[] = {1, 2};
   // The -1 is a marker: without stages there is no distance to report, and the caller's variable
   // must stay untouched.
   float d = -1;
   EXPECT_EQ(vq.nbClasses(), 1);
   EXPECT_EQ(vq.getClassID(x, &d), 0);
   EXPECT_EQ(d, -1);
}

TEST(MSVQ, ClassesAndResidualDistance) {
   MSVQ vq = readModel<MSVQ>(kTwoStages);
   EXPECT_EQ(vq.fault(), "");
   struct Case {
      float x;
      int cls;
      float d;
   };
   // 9.5 -> 10, residual -0.5 -> -1 (class 1*2+0), left 0.5.
   const Case cases[] = {{9.5f, 2, 0.25f}, {0.7f, 1, 0.09f}, {12, 3, 1}, {-3, 0, 4}};
   for (const Case &c : cases) {
      float d = -1;
      EXPECT_EQ(vq.getClassID(&c.x, &d), c.cls) << c.x;
      EXPECT_FLOAT_EQ(d, c.d) << c.x;
   }
}

TEST(MSVQ, OneStageIsItsCodebook) {
   MSVQ vq = trained({3}, false);
   Frames data = grid(2);
   for (const float *x : data.pointers) {
      float d = 0, e = 0;
      // With one stage there is no residual to pass on, so class and distance must equal the
      // codebook's own, the distance exactly and not just nearly.
      EXPECT_EQ(vq.getClassID(x, &d), vq.stage(0).getClassID(x, &e));
      EXPECT_EQ(d, e);
   }
}

TEST(MSVQ, TrainingWritesEachStagesProgress) {
   srand(5);
   Frames data = grid(2);
   MSVQ vq({2, 2});
   const std::string err = capturedStderr([&] { vq.train(data.pointers, 2, false); });
   int splits = 0;
   // Growing from one codeword to two takes a single split, so each of the two stages writes "iter
   // 1" once and no stage reaches "iter 2".
   for (std::size_t at = err.find("iter 1\n"); at != std::string::npos; at = err.find("iter 1\n", at + 1)) splits++;
   EXPECT_EQ(splits, 2);
   EXPECT_EQ(err.find("iter 2"), std::string::npos);
   EXPECT_EQ(vq.stage(0).nbClasses(), 2);
   EXPECT_EQ(vq.stage(1).nbClasses(), 2);
   // Later stages train on residuals, which must not be written back into the caller's frames; a
   // freshly built grid shows the first frame is unchanged.
   EXPECT_EQ(data.values[0], grid(2).values[0]);
}

// Stages grown by doublings count with their real number of codewords, so
// every class number is below nbClasses and distinct digits give distinct
// numbers.
TEST(MSVQ, BinaryStagesUseTheirRealRadix) {
   // In binary training a size counts doublings: {2, 1} gives 2^2 = 4 and 2^1 = 2 codewords, 8
   // classes in total. Using the sizes themselves as radices would give 2 * 1 = 2 and make numbers
   // collide.
   MSVQ vq = trained({2, 1}, true);
   ASSERT_EQ(vq.stage(0).nbClasses(), 4);
   ASSERT_EQ(vq.stage(1).nbClasses(), 2);
   EXPECT_EQ(vq.nbClasses(), 8);
   std::set<int> seen;
   for (int a = 0; a < 4; a++)
      for (int b = 0; b < 2; b++) {
         const int id = vq.ID2Vec({a, b});
         EXPECT_LT(id, 8);
         EXPECT_EQ(vq.Vec2ID(id), (std::vector<int>{a, b}));
         seen.insert(id);
      }
   // Eight digit pairs giving eight different numbers below 8 means no number is shared and none
   // is left out.
   EXPECT_EQ(seen.size(), 8u);
   Frames data = grid(2);
   // A null distance pointer is allowed when just the class is wanted.
   for (const float *x : data.pointers) EXPECT_LT(vq.getClassID(x, nullptr), 8);
}

TEST(MSVQ, FewerStagesThanSizesNeverIndexAMissingStage) {
   // Three sizes but one stage: the radices still come from the sizes, 2 * 3 * 4 = 24 classes, and
   // a missing stage contributes digit 0.
   MSVQ vq = readModel<MSVQ>(
       "<MSVQ <length 1> <stagesSizes <Vector 2 3 4 > > "
       "<stages <Vector <KMeans <means <Vector <Vector 0 > <Vector 10 > > > <length 1> > > > >");
   EXPECT_EQ(vq.fault(), "The quantiser has fewer stages than sizes");
   EXPECT_EQ(vq.nbClasses(), 24);
   const float x = 9;
   // 9 is nearest to 10, class 1 of stage 0, whose weight is 3 * 4 = 12.
   EXPECT_EQ(vq.getClassID(&x, nullptr), 12);
   EXPECT_EQ(vq.Vec2ID(12), (std::vector<int>{1, 0, 0}));
   // A digit list shorter than the sizes is read as if padded with zeros.
   EXPECT_EQ(vq.ID2Vec({1}), 12);
}

TEST(MSVQ, FaultsOfQuantisersReadFromText) {
   // These texts parse without error, so the inconsistency shows up in fault() alone. A fault
   // found inside a stage is passed on with the stage's number in front, and a usable quantiser
   // gives the empty string.
   const std::pair<const char *, const char *> cases[] = {
       {"<MSVQ <length 2> <stagesSizes <Vector 2 > > <stages <Vector <KMeans <means <Vector <Vector 1 > > > "
        "<length 1> > > > >",
        "Stage 0 is not of the quantiser's length"},
       {"<MSVQ <length 1> <stagesSizes <Vector 2 > > <stages <Vector <KMeans <length 1> > > > >",
        "Stage 0: The codebook has no means"},
       {kTwoStages, ""},
   };
   for (const auto &[text, fault] : cases) EXPECT_EQ(readModel<MSVQ>(text).fault(), fault) << text;
}

TEST(MSVQ, TextFormRoundTrips) {
   MSVQ vq = readModel<MSVQ>(kTwoStages);
   const std::string text = print(vq);
   EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
   EXPECT_EQ(text.substr(0, text.find("<KMeans")), "<MSVQ \n<length 1>\n<stagesSizes <Vector  2 2 > >\n<stages <Vector  ");
   ObjectRef back = parse(text);
   // Printing the parsed copy must reproduce the text character for character, which covers the
   // layout as well as the values.
   EXPECT_EQ(print(back), text);

   MSVQ big = trained({4, 8, 2}, false, 3);
   ObjectRef read = parse(print(big));
   const MSVQ &copy = object_cast<MSVQ>(read);
   EXPECT_EQ(copy.getLength(), 3);
   EXPECT_EQ(copy.nbClasses(), 64);
   // Printed numbers are rounded, so values are compared with a relative tolerance, plus 1e-6 for
   // those near zero: 10 may be off by about 0.0001.
   for (int k = 0; k < 3; k++)
      for (int i = 0; i < copy.stage(k).nbClasses(); i++)
         for (int j = 0; j < 3; j++)
            EXPECT_NEAR(copy.stage(k)[i][j], big.stage(k)[i][j], 1e-5 * std::fabs(big.stage(k)[i][j]) + 1e-6);
}

TEST(MSVQ, ReaderErrors) {
   const std::pair<const char *, const char *> cases[] = {
       {"<MSVQ <stages <Vector 3 > > >", "Error reading vector"},
       {"<MSVQ <stages <Vector <KMeans > ", "Error reading vector: '>' expected"},
       {"<MSVQ <depth 3> >", "MSVQ::readFrom : unknown argument: depth"},
       {"<MSVQ <stages 3> >", "MSVQ::readFrom : Parse error trying to build stages"},
   };
   for (const auto &[text, message] : cases) EXPECT_EQ(thrownMessage([&] { parse(text); }), message) << text;
   // Searched for as a part of the message, since this test fixes just the type that was expected.
   EXPECT_NE(thrownMessage([&] { parse("<MSVQ <stages <Vector <RBF > > > >"); }).find("expected type KMeans"),
             std::string::npos);
}
