/*
 * Checks the classification tree Cell from the scoring of one element up to whole trees and their
 * text form. Labelled frames go through findThreshold(), split() or recursiveSplit(), and
 * belongs() then tells which leaf a frame reaches. Leaves have to be numbered after growth before
 * belongs() gives useful answers, which the local grow() takes care of. Splits with equal scores
 * draw from rand(), so tests that can meet ties either seed it or expect results that hold for any
 * draw.
 */
#include "Cell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <sstream>

#include "model_fixtures.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Labelled frames that own their values.
struct Labelled {
   // Owns the values that patterns points into, so the two have to live together.
   Frames frames;
   std::vector<Cell::Pattern> patterns;

   // Pairs label i with frame i, so there must be at least as many frames as labels.
   Labelled(std::vector<int> labels, std::vector<std::vector<float>> values) : frames(std::move(values)) {
      for (std::size_t i = 0; i < labels.size(); i++) patterns.emplace_back(labels[i], frames.pointers[i]);
   }
};

// A tree grown from data to levels and numbered; answers what it wrote to
// standard output.
std::string grow(Cell &cell, const Labelled &data, int levels) {
   // Progress on standard error is caught and dropped, so only the LEAF lines are returned.
   // Numbering starts at 0 and comes after the split, once the leaves exist.
   return capturedStdout([&] {
      capturedStderr([&] { cell.recursiveSplit(data.patterns, levels); });
      cell.setNumbering(0);
   });
}

}  // namespace

TEST(Cell, SplitSeparatesClassesOnTheElementThatTellsThemApart) {
   const Labelled data({0, 0, 1, 1}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}});
   Cell cell(3, 2);
   float t, s;
   // Elements 0 and 1 are 0 in all four frames, so the median is 0 and no frame lies below it. The
   // empty side makes the score NaN, which the choice of a split never keeps.
   for (int d : {0, 1}) {
      cell.findThreshold(data.patterns, d, t, s);
      EXPECT_TRUE(std::isnan(s)) << d;
   }
   // Element 2 sorts to 0, 0, 1, 1 and its upper median is 1. That leaves both frames of class 0
   // below and both of class 1 at or above, so each side is pure and scores 0, the best possible
   // value.
   cell.findThreshold(data.patterns, 2, t, s);
   EXPECT_EQ(t, 1);
   EXPECT_EQ(s, 0);

   EXPECT_EQ(grow(cell, data, 1), "LEAF: 2\nLEAF: 2\n");
   EXPECT_EQ(cell.getSplitDimension(), 2);
   EXPECT_EQ(cell.getThreshold(), 1);
   for (int k = 0; k < 4; k++) EXPECT_EQ(cell.belongs(data.frames.pointers[k]), k / 2);
}

TEST(Cell, ThresholdIsTheUpperMedianAndEqualOrNaNGoesToSecond) {
   const Labelled data({0, 0, 1, 1}, {{3}, {1}, {4}, {2}});
   Cell cell(1, 2);
   float t, s;
   // The values sort to 1, 2, 3, 4 and index 4 / 2 holds 3. Below it are 1 (class 0) and 2 (class
   // 1); the other side has 3 (class 0) and 4 (class 1).
   cell.findThreshold(data.patterns, 0, t, s);
   EXPECT_EQ(t, 3);
   EXPECT_NEAR(s, -std::log(2.0), 1e-6);  // each side holds one frame of either class
   grow(cell, data, 1);
   // A NaN is not below any threshold, so it lands in the second leaf just as 3 and 4 do.
   const std::pair<float, int> cases[] = {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {kNaN, 1}};
   for (const auto &[x, leaf] : cases) EXPECT_EQ(cell.belongs(&x), leaf) << x;
}

TEST(Cell, DegenerateDataSplitsOnElementZeroAtZero) {
   const Labelled same({0, 1}, {{5, 5}, {5, 5}});
   const Labelled none({}, {});
   // Equal frames leave one side empty and no frames leave both empty, so no element gets a score
   // that can be kept. The split then stays at its starting values, element 0 and threshold 0, and
   // a frame of fives goes to the second leaf.
   for (const Labelled *data : {&same, &none}) {
      Cell cell(2, 2);
      float t, s;
      cell.findThreshold(data->patterns, 1, t, s);
      EXPECT_TRUE(std::isnan(s));
      grow(cell, *data, 1);
      EXPECT_EQ(cell.getSplitDimension(), 0);
      EXPECT_EQ(cell.getThreshold(), 0);
      const float x[] = {5, 5};
      EXPECT_EQ(cell.belongs(x), 1);
   }
}

TEST(Cell, TiesAreDrawnOnePerTieAndNeverKeepTheFirst) {
   // Every element separates the classes alike.
   const Labelled data({0, 1}, {{0, 0, 0}, {1, 1, 1}});
   // Each element scores 0 at threshold 1. Element 0 is taken first; element 1 ties and draws
   // rand() % 1, which is 0, so it replaces element 0. Element 2 then draws rand() % 2 and wins
   // about half of the time. Twenty seeds are enough to see both outcomes.
   std::set<int> chosen;
   for (unsigned seed = 1; seed <= 20; seed++) {
      srand(seed);
      Cell cell(3, 2);
      int d;
      float t;
      const std::string err = capturedStderr([&] { cell.split(data.patterns, d, t); });
      // One line is written per tie, and three equal elements make two ties.
      EXPECT_EQ(err, "randomizing at 0 size = 2\nrandomizing at 0 size = 2\n");
      EXPECT_EQ(t, 1);
      chosen.insert(d);
   }
   EXPECT_EQ(chosen, (std::set<int>{1, 2}));
}

TEST(Cell, LevelsGiveCompleteTreesNumberedLeftToRight) {
   std::vector<int> labels;
   std::vector<std::vector<float>> values;
   for (int i = 0; i < 64; i++) {
      labels.push_back(i % 4);
      // The third element equals the label, the second is a shuffled order of 0..63 and the first
      // rises steadily, so the elements differ in how well they separate the four classes.
      values.push_back({static_cast<float>(i), static_cast<float>((i * 7) % 64), static_cast<float>(i % 4)});
   }
   const Labelled data(labels, values);
   srand(1);
   Cell tree(3, 4);
   const std::string leaves = grow(tree, data, 3);
   // Each level doubles the leaves: 3 levels give 2 * 2 * 2 = 8.
   EXPECT_EQ(occurrences(leaves, "LEAF: "), 8);
   // Numbers run 0..7 over the leaves in order, first subtree first.
   std::vector<const Cell *> stack{&tree}, inOrder;
   while (!stack.empty()) {
      const Cell *c = stack.back();
      stack.pop_back();
      if (c->isTerminal()) inOrder.push_back(c);
      else {
         // The second child is pushed first so that the first child is popped first, which keeps
         // the walk in left-to-right order.
         stack.push_back(c->getSecond());
         stack.push_back(c->getFirst());
      }
   }
   ASSERT_EQ(inOrder.size(), 8u);
   for (int i = 0; i < 8; i++) EXPECT_EQ(inOrder[i]->getCellID(), i);
   // The leaves are written in the same order, each with the frames it got.
   std::vector<int> counts(8, 0), written;
   // Sends the training frames down the finished tree and counts them per leaf number. The counts
   // match the written sizes only if growing and applying put frames at a threshold on the same
   // side.
   tree.calcTemplate(data.frames.pointers, counts);
   std::istringstream lines(leaves);
   for (std::string word; lines >> word;) {
      int n;
      lines >> n;
      written.push_back(n);
   }
   EXPECT_EQ(written, counts);

   // With no levels left to grow, a negative count included, the root stays a leaf holding all 64
   // frames and is numbered 0.
   for (int levels : {0, -2}) {
      Cell leaf(3, 4);
      EXPECT_EQ(grow(leaf, data, levels), "LEAF: 64\n");
      EXPECT_TRUE(leaf.isTerminal());
      EXPECT_EQ(leaf.belongs(data.frames.pointers[5]), 0);
   }
}

TEST(Cell, TextFormRoundTrips) {
   Cell leaf(3, 2);
   leaf.setNumbering(4);
   EXPECT_EQ(print(leaf), "<Cell \n<dimension 3>\n<numberClasses 2>\n<terminal 1>\n<cellID 4>\n>\n");
   const Cell back = readModel<Cell>(print(leaf));
   EXPECT_TRUE(back.isTerminal());
   EXPECT_EQ(back.getCellID(), 4);
   EXPECT_EQ(back.getDimension(), 3);

   const Labelled data({0, 0, 1, 1, 0, 1}, {{0, 5}, {1, 4}, {2, 3}, {3, 2}, {4, 1}, {5, 0}});
   srand(3);
   Cell tree(2, 2);
   grow(tree, data, 2);
   ObjectRef read = parse(print(tree));
   const Cell &copy = object_cast<Cell>(read);
   // Thresholds are values taken from the frames, here small whole numbers, so the text form loses
   // no precision and the copy has to agree exactly.
   for (float *frame : data.frames.pointers) EXPECT_EQ(copy.belongs(frame), tree.belongs(frame));
   EXPECT_EQ(print(copy), print(tree));

   const Cell fresh;
   EXPECT_TRUE(fresh.isTerminal());
   EXPECT_EQ(fresh.getCellID(), -1);
}

TEST(Cell, RefusesTextsItCouldNotWalk) {
   // The first three texts break the syntax. The others parse but describe a tree that cannot be
   // followed: a child is absent, the split element lies outside the frame (dimension 2 allows
   // only 0 and 1), or a child expects frames of another length.
   const std::pair<const char *, const char *> cases[] = {
       {"<Cell <depth 3> >", "Cell::readFrom : unknown argument: depth"},
       {"<Cell <dimension 3 4> >", "Cell::readFrom : Parse error: '>' expected "},
       {"<Cell <first 3> >", "Cell::readFrom : Parse error trying to build first"},
       {"<Cell <dimension 2> <terminal 0> <splitDimension 0> <first <Cell <dimension 2> > > >",
        "Cell::readFrom : internal node without both children"},
       {"<Cell <terminal 0> >", "Cell::readFrom : internal node without both children"},
       {"<Cell <dimension 2> <terminal 0> <splitDimension 2> <first <Cell <dimension 2> > > "
        "<second <Cell <dimension 2> > > >",
        "Cell::readFrom : splitDimension outside the dimension"},
       {"<Cell <dimension 1> <terminal 0> <splitDimension 0> <first <Cell <dimension 1> > > "
        "<second <Cell <dimension 3> > > >",
        "Cell::readFrom : children of other dimensions"},
   };
   for (const auto &[text, message] : cases) EXPECT_EQ(thrownMessage([&] { parse(text); }), message) << text;

   // The text is never closed, so the expected message shows that the nesting limit stops the
   // reader before it reaches the end of the input.
   std::string deep;
   for (int i = 0; i < 100000; i++) deep += "<Cell <first ";
   EXPECT_EQ(thrownMessage([&] { parse(deep); }), "Objects nested too deeply");
}
