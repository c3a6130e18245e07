/*
 * Checks the arithmetic behind resizing and zooming, mostly by calling static functions with plain
 * values instead of simulating a mouse. The resize tests feed each result into the next step,
 * because which sides move depends on the steps before. The zoom tests cover the text, the
 * transform and finally a real editor whose combo box changes its view.
 */
#include "QtIconEditor.h"
#include "QtRectItem.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGraphicsView>

namespace {

struct Step {
   QPointF pointer;
   QRectF rect;
   // The flags expected after the step, which also serve as input for the next one.
   bool leftSideMoves;
   bool topSideMoves;
};

struct ResizeCase {
   const char *name;
   QRectF start;
   // Whether the left side follows the pointer at the start; otherwise the right side does.
   // topSideMoves does the same for top and bottom.
   bool leftSideMoves;
   bool topSideMoves;
   std::vector<Step> steps;
};

// In the third case the right side stands at 30. A pointer at x 30 gives width 0 and still moves
// the left side. At x 45 the rectangle runs from 30 to 45 and the flag turns false, so at x 50 it
// is the right side that moves on.
const ResizeCase resizeCases[] = {
   {"drawn down and right from the press point", QRectF(10, 10, 0, 0), false, false,
    {{{30, 40}, QRectF(10, 10, 20, 30), false, false}}},
   {"drawn up and left keeps the press point as bottom-right", QRectF(10, 10, 0, 0), false, false,
    {{{4, 2}, QRectF(4, 2, 6, 8), true, true}, {{20, 20}, QRectF(10, 10, 10, 10), false, false}}},
   {"top-left dragged right past the right side", QRectF(10, 10, 20, 20), true, true,
    {{{25, 15}, QRectF(25, 15, 5, 15), true, true},
     {{30, 15}, QRectF(30, 15, 0, 15), true, true},
     {{45, 15}, QRectF(30, 15, 15, 15), false, true},
     {{50, 15}, QRectF(30, 15, 20, 15), false, true}}},
   {"bottom-left dragged out", QRectF(10, 10, 20, 20), true, false,
    {{{0, 40}, QRectF(0, 10, 30, 30), true, false}}},
   {"top-right dragged out", QRectF(10, 10, 20, 20), false, true,
    {{{40, 0}, QRectF(10, 0, 30, 30), false, true}}},
   {"bottom-right dragged up past the top", QRectF(10, 10, 20, 20), false, false,
    {{{30, 5}, QRectF(10, 5, 20, 5), false, true}, {{30, 20}, QRectF(10, 10, 20, 10), false, false}}},
};

TEST(RectangleResize, AnchorCornerStaysAndSidesFlipWhenCrossed) {
   for (const ResizeCase &c : resizeCases) {
      SCOPED_TRACE(c.name);
      QRectF rect = c.start;
      bool left = c.leftSideMoves, top = c.topSideMoves;
      for (const Step &step : c.steps) {
         // Returns the new rectangle and updates left and top in place, so both have to be carried
         // from step to step.
         rect = QtRectItem::resized(rect, left, top, step.pointer);
         EXPECT_EQ(rect, step.rect) << "pointer " << step.pointer.x() << "," << step.pointer.y();
         EXPECT_EQ(left, step.leftSideMoves);
         EXPECT_EQ(top, step.topSideMoves);
         EXPECT_GE(rect.width(), 0);
         EXPECT_GE(rect.height(), 0);
      }
   }
}

TEST(RectangleResize, GrabbedHandleChoosesTheMovingCorner) {
   const struct {
      // Handles count from the top-left corner by way of bottom-left and bottom-right to
      // top-right.
      int index;
      bool left, top;
   } cases[] = {{0, true, true}, {1, true, false}, {2, false, false}, {3, false, true}};
   for (const auto &c : cases)
      EXPECT_EQ(QtRectItem::cornerFlags(c.index), std::make_pair(c.left, c.top)) << "handle " << c.index;

   // Dragging a handle takes the corner chosen when it was grabbed.
   QtRectItem item(nullptr, QPointF(10, 10));
   // Gives a rectangle from (10, 10) to (30, 30). Moving its bottom-right corner to (40, 40) then
   // makes both sides 30 long.
   item.resize(QPointF(30, 30));
   item.vertexSelected(true, nullptr);
   item.vertexMoved(nullptr, QPointF(40, 40));
   EXPECT_EQ(item.rect(), QRectF(10, 10, 30, 30)) << "a null handle leaves bottom-right moving";
}

TEST(Zoom, TextGivesTheScale) {
   const struct {
      const char *text;
      // Empty text gives a scale of 0 and not an error.
      qreal scale;
   } cases[] = {{"50%", 0.5}, {"75%", 0.75}, {"100%", 1.0}, {"125%", 1.25}, {"150%", 1.5}, {"", 0.0}};
   for (const auto &c : cases)
      EXPECT_EQ(QtIconEditor::zoomScale(c.text), c.scale) << c.text;
}

TEST(Zoom, ScalesFromScratchAndKeepsTheTranslation) {
   QTransform current;
   current.translate(7, -3);
   current.scale(1.5, 1.5);
   // The new scale replaces the old one. Multiplying them would give 1.5 * 0.5 = 0.75 instead of
   // 0.5.
   const QTransform next = QtIconEditor::zoomed(current, 0.5);
   EXPECT_EQ(next.m11(), 0.5);
   EXPECT_EQ(next.m22(), 0.5);
   EXPECT_EQ(next.dx(), 7);
   EXPECT_EQ(next.dy(), -3);
}

TEST(Zoom, FiftyAfterOneHundredFiftyIsExactlyHalf) {
   QtIconEditor editor(nullptr, "Sum");
   auto *combo = editor.findChild<QComboBox *>();
   auto *view = editor.findChild<QGraphicsView *>();
   combo->setCurrentText("150%");
   EXPECT_EQ(view->transform().m11(), 1.5);
   combo->setCurrentText("50%");
   EXPECT_EQ(view->transform().m11(), 0.5);
   EXPECT_EQ(view->transform().m22(), 0.5);
   EXPECT_FALSE(editor.isModified());
}

} // namespace
