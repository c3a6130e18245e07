/*
 * Checks FeatureMap, a regression tree that is grown from paired input and output frames and
 * answers an input with the output frame stored in the leaf it reaches. The tests go from a single
 * leaf, through the score and choice of one split, to whole trees and their text form. Growing
 * sends a frame that equals the threshold to either side by lot, whereas applying sends it to the
 * second child. Tests therefore seed rand() or check values that do not depend on the draw.
 */
#include "FeatureMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "model_fixtures.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

// Grows map from paired frames; answers what growth wrote to standard output.
std::string grow(FeatureMap &map, const Frames &in, const Frames &out, int levels) {
   // The tree is left unnumbered, so its leaves keep the number -1 until setNumbering() is called.
   return capturedStdout([&] { capturedStderr([&] { map.recursiveSplit(in.pointers, out.pointers, levels); }); });
}

}  // namespace

TEST(FeatureMap, LeafKeepsTheOutputFrameNearestToTheMean) {
   const Frames in({{0}, {1}, {2}}), out({{0, 0}, {2, 2}, {10, 10}});
   FeatureMap leaf(1, 2);
   // Zero levels make a leaf at once. The outputs average to (4, 4), but the leaf stores a real
   // frame, and (2, 2) is the closest. The written average, (32 + 8 + 72) / 6 = 18.6667, is
   // measured from the mean and not from the stored frame.
   const std::string written = grow(leaf, in, out, 0);
   EXPECT_EQ(leaf.getMapData(), (std::vector<float>{2, 2}));
   // Squared distances 32, 8 and 72 from (4, 4), over 3 frames and 2 elements.
   EXPECT_EQ(written, "average dist = 18.6667\nLEAF: 3\n");

   const Frames none(std::vector<std::vector<float>>{});
   FeatureMap empty(1, 2);
   // Without frames there is no mean to measure from: the average line is left out and the leaf
   // keeps zeros.
   EXPECT_EQ(grow(empty, none, none, 0), "LEAF: 0\n");
   EXPECT_EQ(empty.getMapData(), (std::vector<float>{0, 0}));
}

TEST(FeatureMap, ScoreIsTheScatterAboutTheTotalCount) {
   const Frames in({{1}, {5}, {9}}), out({{0}, {0}, {2}});
   FeatureMap map(1, 1);
   // The input 5 equals the threshold and may go to either side. Its output is 0, so the sums of
   // the sides stay 0 and 2 whatever the draw, and the score is the same for each seed.
   for (unsigned seed : {1u, 2u, 3u, 4u}) {
      srand(seed);
      float t, s;
      map.findThreshold(in.pointers, out.pointers, 0, t, s);
      EXPECT_EQ(t, 5);
      // The squares of the outputs sum to 4. The squared sum of the second side, 2 * 2, is divided
      // by all 3 frames and not by the size of that side, which gives 4 / 3.
      EXPECT_NEAR(s, -(4 - 4.0 / 3), 1e-5);
   }
}

TEST(FeatureMap, MedianFramesGoToEitherSideAndApplyingFollowsSecond) {
   const Frames in({{1}, {2}, {3}, {4}}), out({{1}, {2}, {3}, {4}});
   std::set<std::size_t> firstSizes;
   for (unsigned seed = 1; seed <= 20; seed++) {
      srand(seed);
      FeatureMap map(1, 1);
      const std::string written = grow(map, in, out, 1);
      // The upper median of 1, 2, 3, 4 is 3, so only the third frame is placed by lot.
      EXPECT_EQ(map.getThreshold(), 3);
      // The frame at the threshold went to second when the line is written.
      const bool equalUp = written.rfind("equal: 0 3\n", 0) == 0;
      // The first child always gets inputs 1 and 2, and also gets 3 when the draw does not send it
      // up.
      const std::size_t firstSize = equalUp ? 2 : 3;
      EXPECT_NE(written.find("LEAF: " + std::to_string(firstSize) + "\n"), std::string::npos) << written;
      firstSizes.insert(firstSize);
      const float x[] = {1, 3, 4}, nan = std::nanf("");
      float y;
      // The values 3, 4 and NaN are not below the threshold, so calc() answers from the second
      // child, even for seeds that placed the training frame 3 in the first.
      for (float v : {x[1], x[2], nan}) {
         map.calc(&v, &y);
         EXPECT_EQ(y, map.getSecond()->getMapData()[0]);
      }
      map.calc(&x[0], &y);
      EXPECT_EQ(y, map.getFirst()->getMapData()[0]);
   }
   // Both sizes, 2 and 3, have to turn up among the twenty seeds.
   EXPECT_EQ(firstSizes.size(), 2u);
}

TEST(FeatureMap, EqualScoresLetTheSecondElementReplaceTheFirst) {
   const Frames in({{0, 0}, {1, 1}, {2, 2}}), out({{0}, {0}, {6}});
   srand(5);
   FeatureMap map(2, 1);
   int d;
   float t;
   // The two input elements are identical, so both give threshold 1 and the same score. The first
   // tie draws rand() % 1, which is 0, and so element 1 replaces element 0 whatever the seed.
   const std::string err = capturedStderr([&] { map.split(in.pointers, out.pointers, d, t); });
   EXPECT_EQ(d, 1);
   EXPECT_EQ(err, "bestDim: 1 bestThreshold: 1\n");
}

TEST(FeatureMap, GrownTreesAreCompleteUnnumberedAndRoundTrip) {
   std::vector<std::vector<float>> x, y;
   for (int i = 0; i < 16; i++) {
      x.push_back({static_cast<float>(i), static_cast<float>((i * 5) % 16)});
      y.push_back({static_cast<float>(i * i), -static_cast<float>(i)});
   }
   const Frames in(x), out(y);
   srand(9);
   FeatureMap map(2, 2);
   // Two levels give 2 * 2 = 4 leaves.
   EXPECT_EQ(occurrences(grow(map, in, out, 2), "LEAF: "), 4);
   const std::string text = print(map);
   // The tree has three internal nodes besides its four leaves, so a count of 4 also shows that
   // only leaves print a number and their data.
   EXPECT_EQ(occurrences(text, "<cellID -1>"), 4);
   EXPECT_EQ(occurrences(text, "<mapData "), 4);
   ObjectRef read = parse(text);
   const FeatureMap &back = object_cast<FeatureMap>(read);
   // Thresholds and leaf data are copied from frames of small whole numbers, so printing loses
   // nothing.
   EXPECT_EQ(print(back), text);
   for (const float *frame : in.pointers) {
      float a[2], b[2];
      map.calc(frame, a);
      back.calc(frame, b);
      EXPECT_EQ(std::vector<float>(a, a + 2), std::vector<float>(b, b + 2));
   }
   FeatureMap numbered = readModel<FeatureMap>(text);
   // The return value is the next free number. The first subtree takes 0 and 1, so the first leaf
   // of the second subtree gets 2.
   EXPECT_EQ(numbered.setNumbering(0), 4);
   EXPECT_EQ(numbered.getSecond()->getFirst()->getCellID(), 2);

   const FeatureMap fresh;
   EXPECT_TRUE(fresh.isTerminal());
   EXPECT_EQ(fresh.getCellID(), -1);
   EXPECT_EQ(fresh.getOutDimension(), 0);
}

TEST(FeatureMap, RefusesTextsItCouldNotApply) {
   // The reader itself throws here, so a tree that calc() could not follow is never handed out. In
   // the last text the second child gives no outDimension and keeps the default 0, which disagrees
   // with the 1 of its parent.
   const std::pair<const char *, const char *> cases[] = {
       {"<FeatureMap <depth 3> >", "FeatureMap::readFrom : unknown argument: depth"},
       {"<FeatureMap <mapData 3> >", "FeatureMap::readFrom : Parse error trying to build mapData"},
       {"<FeatureMap <outDimension 3> <mapData <Vector 1 2 > > >",
        "FeatureMap::readFrom : mapData shorter than outDimension"},
       {"<FeatureMap <outDimension -1> >", "FeatureMap::readFrom : negative outDimension"},
       {"<FeatureMap <inDimension 1> <terminal 0> <second <FeatureMap <inDimension 1> > > >",
        "FeatureMap::readFrom : internal node without both children"},
       {"<FeatureMap <inDimension 1> <terminal 0> <splitDimension -1> <first <FeatureMap <inDimension 1> > > "
        "<second <FeatureMap <inDimension 1> > > >",
        "FeatureMap::readFrom : splitDimension outside the dimension"},
       {"<FeatureMap <inDimension 1> <outDimension 1> <terminal 0> <first <FeatureMap <inDimension 1> "
        "<outDimension 1> <mapData <Vector 1 > > > > <second <FeatureMap <inDimension 1> > > >",
        "FeatureMap::readFrom : children of other dimensions"},
   };
   for (const auto &[text, message] : cases) EXPECT_EQ(thrownMessage([&] { parse(text); }), message) << text;
}
