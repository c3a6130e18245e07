/*
 * Exercises the drawn link between two nodes inside a shown view: its pen, its geometry and its
 * survival when an end disappears. Most tests take the one link that the fixture document gives
 * MAIN, while others build extra items by hand to control the order of deletion. Hover events are
 * sent straight to the item, and painting is forced through an off-screen image.
 */
#include <QGraphicsSceneHoverEvent>
#include <QImage>
#include <QPainter>

#include "editor_fixture.h"

using namespace NV;
using namespace NV::test;

namespace {

struct LinkTest : ViewFixture {
   void SetUp() override { open(); }
   QtLink *link() const { return view->linkItem(net()->getLinks()[0]); }
   void hover(QGraphicsItem *item, QEvent::Type type) {
      QGraphicsSceneHoverEvent event(type);
      view->scene()->sendEvent(item, &event);
   }
   // Paints the whole scene once.
   void render() {
      // The image is declared before the painter because the painter has to end before its device
      // is destroyed. The pixels are not examined; the point is that paint code runs.
      QImage image(400, 400, QImage::Format_ARGB32);
      QPainter painter(&image);
      view->scene()->render(&painter);
   }
};

// The width is 1 at rest, 2 under the pointer and 3 when selected, and selection wins over hover.
TEST_F(LinkTest, PenWidthFollowsHoverAndSelection) {
   QtLink *l = link();
   EXPECT_EQ(l->type(), QGraphicsItem::UserType + 2);
   EXPECT_EQ(l->pen().widthF(), 1);
   hover(l, QEvent::GraphicsSceneHoverEnter);
   EXPECT_EQ(l->pen().widthF(), 2);
   l->setSelected(true);
   EXPECT_EQ(l->pen().widthF(), 3);
   hover(l, QEvent::GraphicsSceneHoverLeave);
   hover(l, QEvent::GraphicsSceneHoverEnter);
   EXPECT_EQ(l->pen().widthF(), 3);
   // Deselecting goes straight to 1 although the last hover event was an enter; the hover width is
   // not brought back.
   l->setSelected(false);
   EXPECT_EQ(l->pen().widthF(), 1);
   hover(l, QEvent::GraphicsSceneHoverLeave);
   EXPECT_EQ(l->pen().widthF(), 1);
}

TEST_F(LinkTest, FollowsItsNodesAndBoundsTheArrow) {
   QtLink *l = link();
   // Moving the node is enough: the link follows without a call to adjust().
   item("save")->moveBy(0, 100);
   EXPECT_EQ(l->destPoint(), input("save", "INPUT")->scenePos() + QPointF(5, 5));
   // The margin of 5.5 is half of pen width 1 plus arrow size 10.
   EXPECT_EQ(l->boundingRect(), QRectF(l->sourcePoint(), l->destPoint()).normalized().adjusted(-5.5, -5.5, 5.5, 5.5));
   EXPECT_TRUE(l->shape().contains(l->sourcePoint() - QPointF(1.5, 0)));  // behind the line: the disc
}

// A view closing deletes node items before or after their links.
TEST_F(LinkTest, NeverTouchesTerminalItemsThatAreGone) {
   // A second pair of items for the same engine nodes, so that the test can delete them in its own
   // order without touching those the view made.
   auto *a = new QtNode(view.get(), node("load"));
   auto *b = new QtNode(view.get(), node("save"));
   view->scene()->addItem(a);
   view->scene()->addItem(b);
   auto *l = new QtLink(a->getQtTerminal(node("load")->getOutputNamed("OUTPUT")),
                        b->getQtTerminal(node("save")->getInputNamed("INPUT")));
   a->addQtLink(l);
   b->addQtLink(l);
   view->scene()->addItem(l);
   delete b;
   // The destination terminal was deleted along with its node item, so the link must notice this
   // before asking for a position.
   l->adjust();
   EXPECT_TRUE(l->boundingRect().isEmpty());
   render();
   // Deleting the link also takes it off the surviving node's list, so that node is left with no
   // pointer to it.
   delete l;
   EXPECT_TRUE(a->edges().isEmpty());
   delete a;
}

TEST_F(LinkTest, ZeroLengthLinkDrawsNoArrow) {
   QtTerminal *end = output("load", "OUTPUT");
   // Using one terminal for both ends gives a length of exactly zero.
   auto *l = new QtLink(end, end);
   view->scene()->addItem(l);
   EXPECT_TRUE(l->arrowHead().isEmpty());
   render();
   delete l;
}

}  // namespace
