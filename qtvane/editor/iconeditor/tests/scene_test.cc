/*
 * Sends mouse presses, moves and releases to the icon scene and checks the shapes, handles,
 * selection and colours that come out. A drag makes a rectangle, ellipse or line, while a polygon
 * grows by one vertex per left press and is finished by a right press. Handles have to be made
 * visible by hovering over the shape before they can be grabbed, so several tests move the pointer
 * before they press. Expected positions pass through reached() instead of being compared with the
 * raw pointer coordinates.
 */
#include "drawing.h"

#include "QtEllipseItem.h"
#include "QtLineItem.h"
#include "QtPolygonItem.h"
#include "QtRectItem.h"
#include "QtVertex.h"

namespace {

using SceneDrawing = Drawing;

TEST_F(SceneDrawing, DraggingEachToolInsertsOneSelectedShapeAndFallsBackToThePointer) {
   const QPointF from(100, 100), to(200, 150);
   const struct {
      QtIconItem::DiagramType tool;
      // Tells whether the inserted item has the right class and exactly the dragged geometry.
      std::function<bool(QGraphicsItem *)> fits;
   } cases[] = {
      {QtIconItem::Rectangle,
       [&](QGraphicsItem *i) {
          auto *r = dynamic_cast<QtRectItem *>(i);
          return r && !dynamic_cast<QtEllipseItem *>(i) && r->rect() == QRectF(reached(from), reached(to));
       }},
      {QtIconItem::Ellipse,
       [&](QGraphicsItem *i) {
          auto *e = dynamic_cast<QtEllipseItem *>(i);
          return e && e->rect() == QRectF(reached(from), reached(to));
       }},
      {QtIconItem::Line,
       [&](QGraphicsItem *i) {
          auto *l = dynamic_cast<QtLineItem *>(i);
          return l && l->line() == QLineF(reached(from), reached(to));
       }},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.tool);
      open("Sum");
      // Created after open(), so that it listens to the scene this case draws in.
      QSignalSpy inserted(scene, &QtIconScene::itemInserted);
      draw(c.tool, from, to);
      ASSERT_EQ(scene->selectedItems().size(), 1);
      EXPECT_TRUE(c.fits(scene->selectedItems().first()));
      EXPECT_EQ(inserted.size(), 1);
      // A tool serves for one shape only: the scene returns to the pointer and no shape button
      // stays checked.
      EXPECT_EQ(scene->mode(), QtIconScene::PointerMode);
      EXPECT_EQ(shapeButtons()->checkedButton(), nullptr);
      EXPECT_TRUE(editor->isModified());
   }
}

TEST_F(SceneDrawing, NewShapesTakeTheCurrentColours) {
   draw(QtIconItem::Rectangle, {100, 100}, {200, 200});
   auto *rect = itemsOf<QtRectItem>().first();
   EXPECT_EQ(rect->brush(), QBrush(Qt::white));
   // In Qt a pen of width 0 is cosmetic, so it is drawn one pixel wide at every zoom.
   const QPen onePixel(QBrush(Qt::black), 0);
   EXPECT_EQ(rect->pen(), onePixel);
   draw(QtIconItem::Line, {300, 300}, {350, 350});
   EXPECT_EQ(itemsOf<QtLineItem>().first()->pen(), onePixel);
}

TEST_F(SceneDrawing, AClickWithoutDraggingInsertsAZeroSizeRectangle) {
   chooseTool(QtIconItem::Rectangle);
   // Press and release share one point with no move between them. The shape is kept with zero
   // width and height, and it is selected like any other.
   press({120, 130});
   release({120, 130});
   ASSERT_EQ(scene->selectedItems().size(), 1);
   auto *rect = dynamic_cast<QtRectItem *>(scene->selectedItems().first());
   ASSERT_NE(rect, nullptr);
   EXPECT_EQ(rect->rect(), QRectF(reached({120, 130}), QSizeF(0, 0)));
   EXPECT_EQ(scene->mode(), QtIconScene::PointerMode);
}

TEST_F(SceneDrawing, ARightClickClosesATriangleAndItsHandlesMoveSinglePoints) {
   QSignalSpy inserted(scene, &QtIconScene::itemInserted);
   chooseTool(QtIconItem::Polygon);
   const QPointF corners[] = {{100, 100}, {300, 100}, {200, 250}};
   for (const QPointF &corner : corners) {
      press(corner);
      release(corner);
      // Moves the pointer away from the corner so that the loose edge follows it. These in-between
      // positions must not become vertices.
      move(corner + QPointF(10, 10));
   }
   EXPECT_EQ(itemsOf<QtLineItem>().size(), 3) << "one edge line per press while drawing";
   EXPECT_EQ(inserted.size(), 0);
   // The right press ends the polygon at the three corners already set, and (400, 400) is not
   // added as a fourth.
   press({400, 400}, Qt::RightButton);
   release({400, 400}, Qt::RightButton);

   EXPECT_EQ(inserted.size(), 1);
   EXPECT_TRUE(itemsOf<QtLineItem>().isEmpty()) << "edge lines are gone";
   ASSERT_EQ(itemsOf<QtPolygonItem>().size(), 1);
   QtPolygonItem *polygon = itemsOf<QtPolygonItem>().first();
   EXPECT_TRUE(polygon->isSelected());
   EXPECT_EQ(polygon->polygon(), QPolygonF({reached(corners[0]), reached(corners[1]), reached(corners[2])}))
      << "the last move adds no point";
   EXPECT_EQ(scene->mode(), QtIconScene::PointerMode);

   // Its handles show from creation, so point 1 can be dragged at once.
   press(corners[1]);
   move({320, 80});
   release({320, 80});
   EXPECT_EQ(polygon->polygon(), QPolygonF({reached(corners[0]), reached({320, 80}), reached(corners[2])}));

   // They hide once the pointer has been over the polygon and left it.
   move({200, 150});
   // The point before, (200, 150), is inside the changed polygon, which runs from about x 133 to x
   // 271 at that height. (450, 450) is outside, so this move makes the pointer leave it.
   move({450, 450});
   for (QtVertex *handle : itemsOf<QtVertex>())
      EXPECT_FALSE(handle->isVisible());
}

TEST_F(SceneDrawing, APolygonWhoseToolChangedIsDroppedAndItsEdgesStay) {
   QSignalSpy inserted(scene, &QtIconScene::itemInserted);
   chooseTool(QtIconItem::Polygon);
   press({100, 100});
   release({100, 100});
   // Changing the tool does not end the polygon in progress, which is why the next left press
   // still adds to it.
   chooseTool(QtIconItem::Line);
   press({200, 100}); // still a vertex of the polygon in progress, not a new line
   release({200, 100});
   // The right press finds the line tool active, so the polygon is given up without an item or a
   // signal. Its two edge lines, one for each press, stay in the scene.
   press({300, 300}, Qt::RightButton);
   release({300, 300}, Qt::RightButton);
   EXPECT_EQ(inserted.size(), 0);
   EXPECT_TRUE(itemsOf<QtPolygonItem>().isEmpty());
   const QList<QtLineItem *> edges = itemsOf<QtLineItem>();
   EXPECT_EQ(edges.size(), 2);

   // A later polygon keeps those lines when it is finished.
   chooseTool(QtIconItem::Polygon);
   press({400, 400});
   release({400, 400});
   // A single vertex is enough for a polygon item to be made.
   press({450, 450}, Qt::RightButton);
   EXPECT_EQ(itemsOf<QtPolygonItem>().size(), 1);
   // Finishing removes only the lines of this polygon. The comparison is by pointer, so it shows
   // that the very same two lines are left.
   EXPECT_EQ(itemsOf<QtLineItem>(), edges);
}

TEST_F(SceneDrawing, AnEdgeLineDeletedWhileDrawingIsLetGo) {
   chooseTool(QtIconItem::Polygon);
   press({100, 100});
   release({100, 100});
   move({200, 100});
   // The only edge line so far, started by the press and stretched by the move.
   QtLineItem *first = itemsOf<QtLineItem>().first();
   scene->clearSelection();
   first->setSelected(true);
   editor->deleteItem();
   // This move would stretch the current edge, which has just been deleted. The scene must have
   // let go of it, or it would use a freed line here.
   move({250, 150});
   press({200, 200});
   release({200, 200});
   move({250, 250});
   press({300, 300}, Qt::RightButton);
   ASSERT_EQ(itemsOf<QtPolygonItem>().size(), 1);
   // Vertices do not depend on the edge lines: the presses at (100, 100) and (200, 200) both count
   // although the first line is gone.
   EXPECT_EQ(itemsOf<QtPolygonItem>().first()->polygon().size(), 2);
   EXPECT_TRUE(itemsOf<QtLineItem>().isEmpty());
}

TEST_F(SceneDrawing, DraggingTheTopLeftHandlePastTheRightSideKeepsThatSideFixed) {
   draw(QtIconItem::Rectangle, {100, 100}, {200, 200});
   auto *rect = itemsOf<QtRectItem>().first();
   const QRectF drawn = rect->rect();
   move({150, 150}); // hovering shows the handles
   // Uses the stored corner and not (100, 100), so that the press hits the handle where it really
   // is.
   move(drawn.topLeft());
   press(drawn.topLeft());
   // Pressing the handle moves the selection from the rectangle to the handle.
   ASSERT_EQ(scene->selectedItems().size(), 1);
   EXPECT_NE(dynamic_cast<QtVertex *>(scene->selectedItems().first()), nullptr);
   move({150, 120});
   EXPECT_EQ(rect->rect(), QRectF(reached({150, 120}), drawn.bottomRight()));
   move({260, 120});
   // The pointer at x 260 has passed the right side, which was drawn at 200. That side now becomes
   // the left one and the pointer sets the right one, so the rectangle runs from about 200 to 260
   // and keeps a positive width.
   EXPECT_EQ(rect->rect(), QRectF(QPointF(drawn.right(), reached({260, 120}).y()),
                                  QPointF(reached({260, 120}).x(), drawn.bottom())));
   release({260, 120});
}

TEST_F(SceneDrawing, AHandleThickensUnderThePointerAndStaysThickWhileSelected) {
   draw(QtIconItem::Rectangle, {100, 100}, {200, 200});
   const QPointF corner = itemsOf<QtRectItem>().first()->rect().bottomRight();
   move({150, 150});
   move(corner);
   auto *handle = dynamic_cast<QtVertex *>(scene->itemAt(corner, QTransform()));
   ASSERT_NE(handle, nullptr);
   EXPECT_EQ(handle->pen().width(), 2);
   move({150, 150});
   EXPECT_EQ(handle->pen().width(), 1);
   // Going back and clicking selects the handle. After that, leaving it no longer makes it thin,
   // unlike the first time.
   move(corner);
   press(corner);
   release(corner);
   EXPECT_TRUE(handle->isSelected());
   move({150, 150});
   EXPECT_EQ(handle->pen().width(), 2);
}

TEST_F(SceneDrawing, OnlyTheLeftAndRightButtonsAreHandled) {
   draw(QtIconItem::Rectangle, {100, 100}, {200, 200});
   // Drawing leaves the rectangle selected, which would hide whether the middle button selects it.
   scene->clearSelection();
   press({150, 150}, Qt::MiddleButton);
   release({150, 150}, Qt::MiddleButton);
   EXPECT_TRUE(scene->selectedItems().isEmpty());
   // The same point with the left button does select, which shows that the middle press was
   // ignored and did not simply miss.
   press({150, 150});
   EXPECT_EQ(scene->selectedItems().size(), 1);
}

TEST_F(SceneDrawing, ColoursGoToTheFirstSelectedShapeButNeverToALine) {
   draw(QtIconItem::Line, {100, 100}, {200, 200});
   // Both calls return false because the selected line does not take the colour. The scene still
   // remembers both colours, and the rectangle drawn next gets them.
   EXPECT_FALSE(scene->setLineColor(Qt::red));
   EXPECT_FALSE(scene->setItemColor(Qt::blue));
   EXPECT_EQ(itemsOf<QtLineItem>().first()->pen().color(), QColor(Qt::black));

   draw(QtIconItem::Rectangle, {300, 300}, {400, 400});
   auto *rect = itemsOf<QtRectItem>().first();
   EXPECT_EQ(rect->pen().color(), QColor(Qt::red)) << "the colours chosen before are kept for new shapes";
   EXPECT_EQ(rect->brush().color(), QColor(Qt::blue));
   EXPECT_TRUE(scene->setItemColor(Qt::yellow));
   EXPECT_EQ(rect->brush(), QBrush(Qt::yellow));
}

} // namespace
