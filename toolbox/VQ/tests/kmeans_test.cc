/*
 * Checks the KMeans codebook: training, the single steps update() and split(), the search for the
 * nearest mean, weighted means and the text form. Many tests read a small codebook from text, so
 * that the means are known and the results can be worked out by hand. Training draws random
 * numbers, so tests either seed them or accept each possible outcome. The last test compares the
 * fast search with the plain loop, bit for bit, over many shapes of codebook.
 */
#include "kmeans.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model_fixtures.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

// The point (5, 5) lies exactly halfway between these means, which the tie test relies on.
const char *kTwoMeans = "<KMeans <means <Vector <Vector 0 0 > <Vector 10 10 > > > <length 2> >";

// Ten frames in three tight groups plus one outlier, enough to train the largest codebook asked
// for below, 8 means.
Frames scattered() {
   return Frames({{0, 0}, {1, 0}, {0, 1}, {9, 9}, {10, 8}, {8, 10}, {20, 0}, {21, 1}, {19, 0}, {-5, 7}});
}

}  // namespace

TEST(KMeans, TrainingGrowsTheRequestedCodebook) {
   struct Case {
      int nbMeans;
      bool binary;
      int means;
      const char *progress;
   };
   // With binary the first number counts doublings, so 3 gives 2 * 2 * 2 = 8 means and 0 gives
   // one. Without it the codebook grows one mean at a time, and each mean after the first writes
   // an "iter" line.
   const Case cases[] = {{1, false, 1, ""}, {3, false, 3, "iter 1\niter 2\n"}, {3, true, 8, ""}, {0, true, 1, ""}};
   for (const Case &c : cases) {
      srand(7);
      Frames data = scattered();
      KMeans vq;
      const std::string err = capturedStderr([&] { vq.train(c.nbMeans, data.pointers, 2, c.binary); });
      EXPECT_EQ(vq.nbClasses(), c.means) << c.nbMeans << " " << c.binary;
      EXPECT_EQ(vq.fault(), "");
      std::string progress;
      // Picks only the "iter" lines, each with its newline, since training may write other
      // messages such as those about empty classes.
      for (std::size_t at = err.find("iter "); at != std::string::npos; at = err.find("iter ", at + 1))
         progress += err.substr(at, err.find('\n', at) + 1 - at);
      EXPECT_EQ(progress, c.progress);
   }
}

TEST(KMeans, OneMeanIsTheAverageOfTheFrames) {
   Frames data({{1, 2}, {3, 6}, {5, 1}});
   KMeans vq;
   // The average is ((1 + 3 + 5) / 3, (2 + 6 + 1) / 3) = (3, 3).
   vq.train(1, data.pointers, 2, false);
   EXPECT_EQ(vq[0], (std::vector<float>{3, 3}));
}

TEST(KMeans, NoFramesLeaveOneZeroMean) {
   KMeans vq;
   // Four means are asked for, but with no frames growth stops at the first one, which stays at
   // zero instead of becoming 0 / 0.
   vq.train(4, {}, 3, false);
   ASSERT_EQ(vq.nbClasses(), 1);
   EXPECT_EQ(vq[0], (std::vector<float>{0, 0, 0}));
}

TEST(KMeans, NearestMeanFirstOfTies) {
   KMeans vq = readModel<KMeans>(kTwoMeans);
   // Distances are squared: (3, 4) is 9 + 16 = 25 from the first mean and 49 + 36 = 85 from the
   // second. (5, 5) is 50 from both, and the lower index wins.
   const float x[][2] = {{3, 4}, {7, 6}, {5, 5}};
   const int expected[] = {0, 1, 0};
   const float distance[] = {25, 25, 50};
   for (int i = 0; i < 3; i++) {
      float d = -1;
      EXPECT_EQ(vq.getClassID(x[i], &d), expected[i]);
      EXPECT_EQ(d, distance[i]);
      // The distance is optional, and a null pointer leaves the class unchanged.
      EXPECT_EQ(vq.getClassID(x[i], nullptr), expected[i]);
   }
   float out[2];
   vq.calcDist(x[0], out);
   EXPECT_EQ(out[0], 25);
   EXPECT_EQ(out[1], 85);
}

TEST(KMeans, NanDistanceNeverWins) {
   KMeans vq = readModel<KMeans>("<KMeans <means <Vector <Vector 1 > <Vector 2 > > > <length 1> >");
   const float x[] = {NAN};
   // Comparisons with NaN are false, so no mean replaces the starting answer, class 0, which is
   // still a valid index.
   EXPECT_EQ(vq.getClassID(x, nullptr), 0);
}

TEST(KMeans, EmptyClassIsReseededFromAFrame) {
   KMeans vq = readModel<KMeans>("<KMeans <means <Vector <Vector 0 > <Vector 100 > > > <length 1> >");
   Frames data({{1}, {2}, {3}});
   // All three frames are nearest to mean 0, which moves to their average, 2. Class 1 gets none
   // and takes the value of a frame. The draw is not seeded here, so each of the three is
   // accepted.
   const std::string err = capturedStderr([&] { vq.update(data.pointers); });
   EXPECT_EQ(err, "empty vector 1\n");
   EXPECT_EQ(vq[0], std::vector<float>{2});
   EXPECT_TRUE(vq[1][0] == 1 || vq[1][0] == 2 || vq[1][0] == 3) << vq[1][0];
}

TEST(KMeans, SplitOfFramesOnTheirMeansCopiesMeanZero) {
   KMeans vq = readModel<KMeans>("<KMeans <means <Vector <Vector 1 2 > <Vector 5 5 > > > <length 2> >");
   Frames data({{1, 2}, {5, 5}});
   // Each frame sits exactly on a mean, so no class has any spread that would single it out for
   // splitting. The new mean is then mean 0 moved by at most 1 percent: between 0.99 and 1.01 for
   // the first element and between 1.98 and 2.02 for the second.
   vq.split(data.pointers);
   ASSERT_EQ(vq.nbClasses(), 3);
   for (int j = 0; j < 2; j++) {
      EXPECT_GE(vq[2][j], vq[0][j] * 0.99f);
      EXPECT_LE(vq[2][j], vq[0][j] * 1.01f);
   }
}

TEST(KMeans, WeightMeans) {
   KMeans vq = readModel<KMeans>("<KMeans <means <Vector <Vector 0 0 > <Vector 4 8 > > > <length 2> >");
   Vector<float> out(2);
   // The result is divided by the sum of the weights: (1 * 0 + 3 * 4) / 4 = 3 and (1 * 0 + 3 * 8)
   // / 4 = 6.
   vq.weightMeans(vectorOf({1, 3}), out);
   EXPECT_EQ(floatsOfVector(out), (std::vector<float>{3, 6}));
   // These weights sum to 0, and the result is NaN in both elements, not an infinity.
   vq.weightMeans(vectorOf({1, -1}), out);
   EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]));
}

// Mismatched sizes are reported, and the sums stop at the common size.
TEST(KMeans, WeightMeansWithMismatchedSizesStopsAtTheCommonSize) {
   KMeans vq = readModel<KMeans>("<KMeans <means <Vector <Vector 2 4 > <Vector 6 8 > > > <length 2> >");
   struct Case {
      std::vector<float> weights;
      std::size_t outLength;
      std::vector<float> expected;
      // The expected numbers: the count of weights, the codebook's 2 means, the length of the
      // output and the codebook's length 2.
      const char *sizes;
   };
   // The surplus weight 5 does not enter the divisor either: (2 + 6) / 2 = 4. In the last case one
   // element is computed, (1 * 2 + 3 * 6) / 4 = 5.
   const Case cases[] = {
       {{1, 1, 5}, 2, {4, 6}, "3 2 2 2\n"},     // more weights than means
       {{1}, 3, {2, 4, 0}, "1 2 3 2\n"},        // fewer weights, longer output
       {{1, 3}, 1, {5}, "2 2 1 2\n"},           // shorter output
   };
   for (const Case &c : cases) {
      // The fill of -1 shows that an output element beyond the codebook's length is set to 0 and
      // not left as it was.
      Vector<float> out(c.outLength, -1.0f);
      const std::string err = capturedStderr([&] { vq.weightMeans(vectorOf(c.weights), out); });
      EXPECT_EQ(err, std::string("sizes don't match in KMeans::weightMeans\n") + c.sizes);
      EXPECT_EQ(floatsOfVector(out), c.expected);
   }
}

TEST(KMeans, FaultsOfCodebooksReadFromText) {
   // Reading accepts these texts, and fault() reports what makes the codebook unusable. The text
   // with length -1 has no means either, so the expected message shows that the length is checked
   // first.
   const std::pair<const char *, const char *> cases[] = {
       {"<KMeans <length 2> >", "The codebook has no means"},
       {"<KMeans <means <Vector <Vector 1 2 > <Vector 3 > > > <length 2> >", "The codebook's means are not all of length 2"},
       {"<KMeans <means <Vector <Vector 1 > > > <length 2> >", "The codebook's means are not all of length 2"},
       {"<KMeans <means <Vector <Vector 1 2 3 > > > <length 2> >", "The codebook's means are not all of length 2"},
       {"<KMeans <length -1> >", "The codebook's length is negative"},
       {kTwoMeans, ""},
   };
   for (const auto &[text, fault] : cases) EXPECT_EQ(readModel<KMeans>(text).fault(), fault) << text;
}

TEST(KMeans, TextFormRoundTrips) {
   srand(3);
   Frames data = scattered();
   KMeans vq;
   capturedStderr([&] { vq.train(3, data.pointers, 2, false); });
   const std::string text = print(vq);
   // The first line, "<KMeans " with its newline, takes 9 characters, so the means have to open
   // the second line.
   EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1)).find("<means <Vector  <Vector  "), 9u);
   ObjectRef back = parse(text);
   const KMeans &read = object_cast<KMeans>(back);
   EXPECT_EQ(read.getLength(), 2);
   ASSERT_EQ(read.nbClasses(), 3);
   // Trained means are averages that the text rounds, so they are compared with a relative
   // tolerance, plus a small absolute one for means near zero.
   for (int i = 0; i < 3; i++)
      for (int j = 0; j < 2; j++) EXPECT_NEAR(read[i][j], vq[i][j], 1e-5 * std::fabs(vq[i][j]) + 1e-6);
   // Printing what was read must give the same text again, so saving repeatedly does not let the
   // values drift.
   EXPECT_EQ(print(read), text);
}

TEST(KMeans, PrintsTheDocumentedLayout) {
   KMeans vq = readModel<KMeans>("<KMeans <means <Vector <Vector 1 2 > <Vector 3 4 > > > <length 2> >");
   EXPECT_EQ(print(vq), "<KMeans \n<means <Vector  <Vector  1 2 >  <Vector  3 4 >  > >\n<length 2>\n>\n");
}

TEST(KMeans, ReaderErrors) {
   // Unlike the faults above, these are errors of form, and the reader throws on them.
   const std::pair<const char *, const char *> cases[] = {
       {"<KMeans <size 2> >", "KMeans::readFrom : unknown argument: size"},
       {"<KMeans <length 2 3> >", "KMeans::readFrom : Parse error: '>' expected "},
       {"<KMeans length 2> >", "KMeans::readFrom : Parse error: '<' expected"},
       {"<KMeans <length x> >", "KMeans::readFrom : Parse error trying to build length"},
       {"<KMeans <means <Vector <Vector 1 x > > > >", "Error reading vector"},
   };
   for (const auto &[text, message] : cases) EXPECT_EQ(thrownMessage([&] { parse(text); }), message) << text;
   // A well-formed start of another type is refused as well, with a message that names the type
   // expected.
   EXPECT_NE(thrownText<ParsingException>([&] { readModel<KMeans>("<RBF >"); }).find("expected type KMeans"),
             std::string::npos);
}

// The Euclidean search runs codewords side by side, and many frames at once in
// tiles; a codebook with another distance function takes the one-by-one
// loop. All must agree to the bit, whatever the codebook's size and length,
// ties, NaNs and infinities.
TEST(KMeans, SideBySideSearchMatchesTheOneByOneLoop) {
   // A fixed seed makes each run test the same codebooks, and a failing comparison prints the
   // codebook's text.
   std::mt19937 gen(11);
   std::uniform_int_distribution<int> small(-3, 3);
   std::normal_distribution<float> value(0, 4);
   const float specials[] = {NAN, INFINITY, -INFINITY, 1e30f};
   for (int length : {0, 1, 3, 4, 5, 39}) {
      // The counts 7, 8 and 9 lie just below, at and just above a multiple of eight, so leftover
      // codewords are covered as well as full groups. Length 0 makes all distances equal.
      for (int classes : {1, 7, 8, 9, 17, 64, 300}) {
         for (int round = 0; round < 8; round++) {
            // Small integers give ties; a few special values reach the lanes.
            const bool ties = round % 2 == 0;
            auto draw = [&] { return ties ? static_cast<float>(small(gen)) : value(gen); };
            std::string text = "<KMeans <length " + std::to_string(length) + "> <means <Vector";
            for (int i = 0; i < classes; i++) {
               text += " <Vector";
               for (int j = 0; j < length; j++) {
                  // Only the last two rounds mix in special values, one with small integers and
                  // one with spread-out numbers, so the earlier rounds test plain arithmetic
                  // alone.
                  const float v = round >= 6 && gen() % 16 == 0 ? specials[gen() % 4] : draw();
                  char number[32];
                  // Nine significant digits are enough to bring a finite float back unchanged.
                  std::snprintf(number, sizeof number, " %.9g", v);
                  text += number;
               }
               text += " >";
            }
            text += " > > >";
            const KMeans fast = readModel<KMeans>(text);
            // The lambda computes the same distance but is a different function from
            // VQ::euclidian, and that is what sends this codebook through the one-by-one loop.
            KMeans plain([](const float *a, const float *b, int n) { return VQ::euclidian(a, b, n); });
            std::istringstream in(text);
            in >> plain;
            // Tiles of 15 frames, the last one short by each possible remainder.
            std::vector<std::vector<float>> frames(31 + round % 3, std::vector<float>(length));
            std::vector<float *> pointers;
            for (std::vector<float> &x : frames) {
               for (float &v : x) v = round >= 6 && gen() % 32 == 0 ? specials[gen() % 4] : draw();
               // frames already has its full size, so the addresses taken here stay valid.
               pointers.push_back(x.data());
            }
            std::vector<float> dMany;
            // Answers one class and one distance per frame, in the order of pointers.
            const std::vector<int> cMany = fast.classify(pointers, &dMany);
            for (std::size_t f = 0; f < frames.size(); f++) {
               float dFast = -1, dPlain = -1;
               const int cFast = fast.getClassID(pointers[f], &dFast), cPlain = plain.getClassID(pointers[f], &dPlain);
               ASSERT_EQ(cFast, cPlain) << text;
               ASSERT_EQ(cMany[f], cPlain) << text;
               // Which NaN an operation with two NaN operands passes on is
               // the compiler's choice; only the numbers are fixed.
               for (const float d : {dFast, dMany[f]})
                  if (std::isnan(dPlain)) {
                     // The classes were compared exactly above, and for the distance it is enough
                     // that the result is a NaN too.
                     ASSERT_TRUE(std::isnan(d)) << text;
                  } else {
                     // Comparing bits is stricter than ==, which would accept 0 for -0.
                     ASSERT_EQ(std::bit_cast<std::uint32_t>(d), std::bit_cast<std::uint32_t>(dPlain)) << text;
                  }
            }
         }
      }
   }
}
