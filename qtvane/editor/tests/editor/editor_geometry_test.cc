/*
 * Checks the editor's pure geometry and naming functions against numbers worked out by hand,
 * without a scene or widgets. Tables of cases go through layoutNode and linkArrowHead, and each
 * failure names its case. Direct comparisons cover the link bounds and the search for a free name
 * suffix.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EditorGeometry.h"

using namespace NV;

namespace {

using Widths = std::vector<std::optional<double>>;

// The tolerance absorbs rounding, for instance from the square root in the arrow's corners.
void expectNear(QPointF actual, QPointF expected, const char *what) {
   EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
   EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
}

// Rows are 15 apart and centred on the label's height of 40: two inputs start at (40 - 30) / 2 =
// 5, one output at (40 - 15) / 2 = 12.5. The label is centred under the full width, (10 + 30 + 10
// - 40) / 2 = 5. Four rows take 60, so they start at -10 and push the label down to 60.
TEST(NodeLayoutTest, PlacesColumnsIconAndLabel) {
   const struct {
      const char *what;
      Widths inputs, outputs;
      std::vector<QPointF> inputAt, outputAt;
      QPointF icon, label;
   } cases[] = {
       // Label and icon 40 and 30 square.
       {"two inputs, one output", {10, 10}, {10}, {{0, 5}, {0, 20}}, {{40, 12.5}}, {10, 0}, {5, 30}},
       {"no inputs", {}, {10, 10}, {}, {{30, 5}, {30, 20}}, {0, 0}, {0, 30}},
       {"no terminals", {}, {}, {}, {}, {0, 0}, {-5, 30}},
       // Four rows reach below the icon: the label goes under them.
       {"tall column", {10, 10, 10, 10}, {}, {{0, -10}, {0, 5}, {0, 20}, {0, 35}}, {}, {10, 0}, {0, 60}},
       // An entry without an item counts in the centring but gets no row.
       {"missing item", {10, std::nullopt, 10}, {}, {{0, -2.5}, {0, 12.5}}, {}, {10, 0}, {0, 30}},
       // A narrower item stands flush with the icon.
       {"narrow input", {10, 6}, {}, {{0, 5}, {-4, 20}}, {}, {10, 0}, {0, 30}},
   };
   for (const auto &c : cases) {
      const NodeLayout layout = layoutNode(QSizeF(40, 40), QSizeF(30, 30), c.inputs, c.outputs);
      // The sizes are asserted first because the loops index the results by the expected count;
      // three widths with one missing give two positions.
      ASSERT_EQ(layout.inputs.size(), c.inputAt.size()) << c.what;
      ASSERT_EQ(layout.outputs.size(), c.outputAt.size()) << c.what;
      for (std::size_t i = 0; i < c.inputAt.size(); ++i) expectNear(layout.inputs[i], c.inputAt[i], c.what);
      for (std::size_t i = 0; i < c.outputAt.size(); ++i) expectNear(layout.outputs[i], c.outputAt[i], c.what);
      expectNear(layout.icon, c.icon, c.what);
      expectNear(layout.label, c.label, c.what);
   }
}

TEST(LinkGeometryTest, ArrowSitsAtTheDestinationAlongTheLine) {
   // The height of an equilateral triangle with side 10, about 8.66: each corner lies that far
   // behind the tip and 5 to one side.
   const double r = 5 * std::sqrt(3.0);
   const struct {
      const char *what;
      QPointF from, to, corner1, corner2;
   } cases[] = {
       {"right", {5, 5}, {105, 5}, {105 - r, 10}, {105 - r, 0}},
       {"up", {5, 105}, {5, 5}, {10, 5 + r}, {0, 5 + r}},
       {"left", {105, 5}, {5, 5}, {5 + r, 0}, {5 + r, 10}},
   };
   for (const auto &c : cases) {
      const QPolygonF head = linkArrowHead(c.from, c.to, 10);
      ASSERT_EQ(head.size(), 3) << c.what;
      expectNear(head[0], c.to, c.what);
      expectNear(head[1], c.corner1, c.what);
      expectNear(head[2], c.corner2, c.what);
   }
}

// Without a length there is no direction to point in, so the polygon is empty.
TEST(LinkGeometryTest, ZeroLengthLinkHasNoArrow) {
   EXPECT_TRUE(linkArrowHead(QPointF(5, 5), QPointF(5, 5), 10).isEmpty());
}

TEST(LinkGeometryTest, BoundsGrowByHalfOfPenAndArrow) {
   // Each side grows by (pen + arrow) / 2. Here that is 5.5, so the width is 100 + 11 = 111; below
   // it is 6.5, and the ends may come in either order.
   EXPECT_EQ(linkBounds(QPointF(5, 5), QPointF(105, 5), 1, 10), QRectF(-0.5, -0.5, 111, 11));
   EXPECT_EQ(linkBounds(QPointF(105, 55), QPointF(5, 5), 3, 10), QRectF(-1.5, -1.5, 113, 63));
}

TEST(NameTest, FirstFreeSuffixSkipsTakenNames) {
   const QStringList taken{"Save_3", "Save_4", "Save_6"};
   auto isTaken = [&](const QString &name) { return taken.contains(name); };
   // Counting up from 3 finds 3 and 4 taken and stops at 5; the later 6 plays no part.
   EXPECT_EQ(firstFreeSuffix("Save", 3, isTaken), 5);
   EXPECT_EQ(firstFreeSuffix("Save", 0, isTaken), 0);
   EXPECT_EQ(firstFreeSuffix("Load", 3, isTaken), 3);
}

}  // namespace
