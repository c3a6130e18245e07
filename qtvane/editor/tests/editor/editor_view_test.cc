/*
 * Checks the network view as a whole: its items mirror the engine's nodes, links and notes, and
 * drops, keys, mouse and menus change the engine, not just the picture. Events go straight to the
 * viewport in pixels while many expectations are in scene units, so points are mapped between the
 * two. Tests open the fixture network they need, MAIN unless they name another; a last argument of
 * false makes the view read-only. Answers to menus and prompts are queued before the action that
 * opens them.
 */
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <cmath>

#include "QtNote.h"
#include "QtProbeRegistry.h"
#include "editor_fixture.h"

using namespace NV;
using namespace NV::test;

namespace {

using ViewTest = ViewFixture;

// Drops text at a scene point; answers whether the view took it.
bool dropText(QtNetwork *view, const QString *text, QPointF scenePoint) {
   // May live on the stack, as sendEvent() returns only after the view has handled the event.
   QMimeData mime;
   // A null pointer sends data without any text format, which is not the same as sending an empty
   // text.
   if (text) mime.setText(*text);
   else mime.setData("application/octet-stream", "x");
   // The event takes whole pixels, so the scene point is rounded here.
   const QPoint at = view->mapFromScene(scenePoint);
   // The enter event comes before the drop, as in a real drag, and both must be accepted for the
   // drop to count as taken.
   QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
   QApplication::sendEvent(view->viewport(), &enter);
   QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
   QApplication::sendEvent(view->viewport(), &drop);
   return enter.isAccepted() && drop.isAccepted();
}

TEST_F(ViewTest, MirrorsTheNetwork) {
   open();
   EXPECT_EQ(itemsOf<QtNode>(), 3);
   EXPECT_EQ(itemsOf<QtLink>(), 1);
   EXPECT_EQ(itemsOf<QtNote>(), 1);
   QtLink *link = view->linkItem(net()->getLinks()[0]);
   ASSERT_NE(link, nullptr);
   // A link is drawn between points 5 units right of and below the origins of its two terminals,
   // not between the origins.
   EXPECT_EQ(link->sourcePoint(), output("load", "OUTPUT")->scenePos() + QPointF(5, 5));
   EXPECT_EQ(link->destPoint(), input("save", "INPUT")->scenePos() + QPointF(5, 5));
   EXPECT_EQ(view->fittedRect(), view->scene()->itemsBoundingRect());
}

TEST_F(ViewTest, EmptyNetworkKeepsTheDefaultSheet) {
   open(fixtureDocument, "sub2");
   // With no items there is no bounding rectangle to follow, so the sheet stays 500 by 500 and
   // Space must not change the scale.
   EXPECT_EQ(view->fittedRect(), QRectF(0, 0, 500, 500));
   key(Qt::Key_Space);
   EXPECT_TRUE(view->transform().isIdentity());
}

TEST_F(ViewTest, DropCreatesANamedNodeAtTheDropPoint) {
   open();
   const QString save = "Save";
   ASSERT_TRUE(dropText(view.get(), &save, QPointF(100, 120)));
   // The suffix is the number of nodes before the drop: the fixture has three, so the fourth
   // becomes Save_3.
   UINode *made = node("Save_3");
   ASSERT_NE(made, nullptr);
   double x, y;
   made->getPos(x, y);
   // Goes to pixels and back just as dropText() does, so that the expected point carries the same
   // rounding.
   const QPointF expected = view->mapToScene(view->mapFromScene(QPointF(100, 120)));
   EXPECT_EQ(QPointF(x, y), expected);
   ASSERT_NE(view->nodeItem(made), nullptr);
   EXPECT_EQ(view->nodeItem(made)->pos(), expected);
}

// The sheet grows and shrinks with the items, but what the user sees stays
// where it is: a dropped node lands under the cursor, a dragged one stays
// under the pointer, wherever the sheet's edges go.
TEST_F(ViewTest, RefittingTheSheetNeverMovesWhatTheUserSees) {
   open();
   // Measured in the viewport, because that is what the user sees. An item's scene position stays
   // the same when the sheet shifts under it, so it would not show a jump.
   auto at = [&](const QGraphicsItem *item) { return QPointF(view->mapFromScene(item->scenePos())); };
   // Mapping rounds to whole pixels, so x and y together may be off by 2: a difference of (1, 1)
   // passes, (2, 1) does not.
   auto near = [](QPointF a, QPointF b) { return (a - b).manhattanLength() <= 2; };
   const QPoint dropped(720, 60);
   // Sent by hand rather than through dropText(), since the target here is a pixel of the viewport
   // and not a scene point.
   QMimeData mime;
   mime.setText("Save");
   QDragEnterEvent enter(dropped, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
   QApplication::sendEvent(view->viewport(), &enter);
   QDropEvent drop(dropped, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
   QApplication::sendEvent(view->viewport(), &drop);
   // Lets a pending refit of the sheet happen before the positions are compared.
   QCoreApplication::processEvents();
   QtNode *made = item("Save_3");
   ASSERT_NE(made, nullptr);
   EXPECT_TRUE(near(at(made), dropped)) << at(made).x() << "," << at(made).y();
   EXPECT_EQ(view->fittedRect(), view->scene()->itemsBoundingRect());

   auto send = [&](QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons held) {
      QMouseEvent event(type, point, view->viewport()->mapToGlobal(point), button, held, Qt::NoModifier);
      QApplication::sendEvent(view->viewport(), &event);
      // Pending events run after each step, so that the sheet is refitted between two moves, where
      // a jump would show.
      QCoreApplication::processEvents();
   };
   const QPoint grip = view->mapFromScene(centre(made->getIcon()));
   // The pointer holds the icon's centre, not the node's origin; the distance between them has to
   // stay the same throughout the drag.
   const QPointF offset = at(made) - QPointF(grip);
   send(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
   // Out beyond the sheet's left and bottom edges, then back inside.
   for (const QPoint pointer : {QPoint(500, 200), QPoint(60, 560), QPoint(300, 300)}) {
      send(QEvent::MouseMove, pointer, Qt::NoButton, Qt::LeftButton);
      EXPECT_TRUE(near(at(made), QPointF(pointer) + offset)) << pointer.x() << "," << pointer.y();
      EXPECT_EQ(view->fittedRect(), view->scene()->itemsBoundingRect());
   }
   send(QEvent::MouseButtonRelease, QPoint(300, 300), Qt::LeftButton, Qt::NoButton);
   // Removing the node shrinks the sheet; the others stay in place.
   const QPointF load = at(item("load"));
   net()->removeNode(node("Save_3"), true);
   QCoreApplication::processEvents();
   EXPECT_EQ(view->fittedRect(), view->scene()->itemsBoundingRect());
   EXPECT_TRUE(near(at(item("load")), load));
}

// The count names the node unless that name is taken: then the next free one.
TEST_F(ViewTest, DroppedNodeNeverTakesAUsedName) {
   open();
   // These two bring the count to 5. Load_5 is therefore tried first and found taken, which leads
   // to Load_6; Load_4 is below the count and never tried.
   net()->createNode("Load_4", "Load", 0, 0);
   net()->createNode("Load_5", "Load", 0, 0);
   const QString load = "Load";
   ASSERT_TRUE(dropText(view.get(), &load, QPointF(50, 50)));
   EXPECT_NE(node("Load_6"), nullptr);
   EXPECT_EQ(net()->getNodes().size(), 6u);
}

TEST_F(ViewTest, UnknownTextCreatesNothing) {
   open();
   const QString category = "General";
   // Text is accepted as a drop even if it names no node type; it just makes no node. Only data
   // without text is refused.
   EXPECT_TRUE(dropText(view.get(), &category, QPointF(50, 50)));
   EXPECT_FALSE(dropText(view.get(), nullptr, QPointF(50, 50)));
   EXPECT_EQ(net()->getNodes().size(), 3u);
   EXPECT_FALSE(doc->isModified());
}

TEST_F(ViewTest, ReadOnlyViewRefusesDropsAndPresses) {
   open(fixtureDocument, "MAIN", false);
   const QString save = "Save";
   EXPECT_FALSE(dropText(view.get(), &save, QPointF(50, 50)));
   EXPECT_EQ(net()->getNodes().size(), 3u);
   click(centre(item("seq")->getIcon()));
   EXPECT_TRUE(view->scene()->selectedItems().isEmpty());
   EXPECT_EQ(openedBy([&] { contextMenu(QPointF(400, 400)); }), "none");
}

TEST_F(ViewTest, ItemsFollowTheEngine) {
   open();
   // No events are processed between the engine's calls and the checks in this test, so the view
   // must follow within the call itself.
   UINode *made = net()->createNode("extra", "Save", 300, 40);
   ASSERT_NE(view->nodeItem(made), nullptr);
   EXPECT_EQ(view->nodeItem(made)->pos(), QPointF(300, 40));

   UILink *link = net()->createLink(node("save")->getOutputNamed("OUTPUT"), made->getInputNamed("INPUT"));
   ASSERT_NE(view->linkItem(link), nullptr);

   made->rename("renamed");
   // Only the beginning is compared, as the label may hold more than the name.
   EXPECT_TRUE(view->nodeItem(made)->getLabel()->toPlainText().startsWith("renamed"));

   made->setPos(320, 60);
   EXPECT_EQ(view->nodeItem(made)->pos(), QPointF(320, 60));
   // The link's end must move along with the terminal of the moved node.
   EXPECT_EQ(view->linkItem(link)->destPoint(), view->nodeItem(made)->getQtTerminal(made->getInputNamed("INPUT"))->scenePos() + QPointF(5, 5));

   UINote *note = net()->createNote("later", "text", 10, 10, true);
   ASSERT_NE(view->noteItem(note), nullptr);
   // One note is left afterwards, the fixture's own.
   net()->removeNote(note);
   EXPECT_EQ(itemsOf<QtNote>(), 1);

   // The link to this node goes with it, which brings the counts back to the fixture's three nodes
   // and one link.
   net()->removeNode(made);
   EXPECT_EQ(itemsOf<QtNode>(), 3);
   EXPECT_EQ(itemsOf<QtLink>(), 1);
}

TEST_F(ViewTest, NothingIsLeftAfterTheNetworkGoes) {
   open(fixtureDocument, "sub1");
   ASSERT_EQ(itemsOf<QtNode>(), 1);
   // The view outlives its network. It must let go of its pointer and its items, and the key and
   // the rename below must cope with having no network.
   doc->removeNetwork(net());
   EXPECT_EQ(view->getUINetwork(), nullptr);
   EXPECT_TRUE(view->scene()->items().isEmpty());
   key(Qt::Key_Delete);
   view->networkRenameTriggered();
}

TEST_F(ViewTest, DeleteRemovesTheSelectionThroughTheEngine) {
   open();
   // The link is not selected; it goes because load, one of its ends, is removed. Only the node
   // save remains.
   item("load")->setSelected(true);
   item("seq")->setSelected(true);
   view->noteItem(net()->getNotes()[0])->setSelected(true);
   key(Qt::Key_Delete);
   EXPECT_EQ(node("load"), nullptr);
   EXPECT_EQ(node("seq"), nullptr);
   EXPECT_TRUE(net()->getLinks().empty());
   EXPECT_TRUE(net()->getNotes().empty());
   EXPECT_EQ(itemsOf<QtNode>(), 1);
   EXPECT_EQ(itemsOf<QtLink>(), 0);
   EXPECT_EQ(itemsOf<QtNote>(), 0);
}

// An item the engine cannot take away must not keep the loop going.
TEST_F(ViewTest, DeleteStopsWhenTheSelectionStopsShrinking) {
   open();
   // Has no engine node behind it, so Delete, which works through the engine, cannot remove it. A
   // loop that waits for an empty selection would never end.
   auto *orphan = new QtNode(view.get(), nullptr);
   // Qt ignores setSelected() on an item that is not selectable, so the flag comes first.
   orphan->setFlag(QGraphicsItem::ItemIsSelectable);
   view->scene()->addItem(orphan);
   orphan->setSelected(true);
   view->linkItem(net()->getLinks()[0])->setSelected(true);
   key(Qt::Key_Delete);
   EXPECT_TRUE(orphan->isSelected());
   // Still in the scene at this point; deleting a graphics item also takes it out of its scene.
   delete orphan;
}

TEST_F(ViewTest, ZoomStopsAtItsLimits) {
   open();
   // Each press multiplies the scale by 1.2. Forty are more than the 25 that fit, so the surplus
   // ones must do nothing.
   for (int i = 0; i < 40; ++i) key(Qt::Key_Plus);
   EXPECT_NEAR(view->transform().m11(), std::pow(1.2, 25), 1e-9);  // 1.2^26 would pass 100
   // From 1.2^25 it takes 39 steps down to 1.2^-14, about 0.078, so 80 presses surely reach the
   // lower limit.
   for (int i = 0; i < 80; ++i) key(Qt::Key_Minus);
   EXPECT_GE(view->transform().m11(), 0.07);
   // One more step would pass the limit: 0.078 / 1.2 is about 0.065. This shows that zooming did
   // not stop too early.
   EXPECT_LT(view->transform().m11() / 1.2, 0.07);
   // Back to scale 1, so that the wheel's factor can be read directly from the transform.
   view->resetTransform();
   // An angle delta of 120 is one notch of a common wheel. Here it zooms out, to about 0.707.
   QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
   QApplication::sendEvent(view->viewport(), &wheel);
   EXPECT_NEAR(view->transform().m11(), 1 / std::sqrt(2.0), 1e-9);
}

// Middle-button panning works in read-only views too.
TEST_F(ViewTest, MiddleButtonPans) {
   open(fixtureDocument, "MAIN", false);
   // Made small so that the sheet no longer fits and the scroll bars have room to move.
   view->resize(200, 150);
   const int h = view->horizontalScrollBar()->value();
   const int v = view->verticalScrollBar()->value();
   QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), QPointF(100, 100), Qt::MiddleButton,
                     Qt::MiddleButton, Qt::NoModifier);
   QApplication::sendEvent(view->viewport(), &press);
   // The rubber band is switched off while panning, or the same movement could also select; the
   // release must bring it back.
   EXPECT_EQ(view->dragMode(), QGraphicsView::NoDrag);
   QMouseEvent move(QEvent::MouseMove, QPointF(80, 90), QPointF(80, 90), Qt::NoButton, Qt::MiddleButton,
                    Qt::NoModifier);
   QApplication::sendEvent(view->viewport(), &move);
   QMouseEvent release(QEvent::MouseButtonRelease, QPointF(80, 90), QPointF(80, 90), Qt::MiddleButton,
                       Qt::NoButton, Qt::NoModifier);
   QApplication::sendEvent(view->viewport(), &release);
   // The pointer goes from (100, 100) to (80, 90) and the sheet follows it, so the scroll bars
   // advance by 20 and 10.
   EXPECT_EQ(view->horizontalScrollBar()->value(), h + 20);
   EXPECT_EQ(view->verticalScrollBar()->value(), v + 10);
   EXPECT_EQ(view->dragMode(), QGraphicsView::RubberBandDrag);
   // Override cursors form a stack for the whole application; one left behind would show over all
   // its windows.
   EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ViewTest, MovesReachTheEngineOnlyInAScene) {
   open();
   // A second item for seq that is in no scene, so moving it must leave the engine's node at (200,
   // 200).
   QtNode *loose = new QtNode(view.get(), node("seq"));
   loose->setPos(500, 500);
   double x, y;
   node("seq")->getPos(x, y);
   EXPECT_EQ(QPointF(x, y), QPointF(200, 200));
   // No scene owns this item, so it is deleted by hand.
   delete loose;

   const QPointF grip = centre(item("seq")->getIcon());
   mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
   mouse(QEvent::MouseMove, grip + QPointF(20, 10), Qt::NoButton, Qt::LeftButton);
   mouse(QEvent::MouseMove, grip + QPointF(40, 30), Qt::NoButton, Qt::LeftButton);
   mouse(QEvent::MouseButtonRelease, grip + QPointF(40, 30), Qt::LeftButton, Qt::NoButton);
   node("seq")->getPos(x, y);
   EXPECT_EQ(QPointF(x, y), item("seq")->pos());
   EXPECT_NE(QPointF(x, y), QPointF(200, 200));
   EXPECT_TRUE(doc->isModified());
}

TEST_F(ViewTest, BackgroundMenuOffersTheOtherNetworks) {
   open(fixtureDocument, "sub1");
   QStringList seen;
   // The menu leaves out both the network on show and MAIN, so sub1 offers only sub2.
   chooseFromMenu({"sub2"}, &seen);
   contextMenu(QPointF(300, 300));
   EXPECT_EQ(seen, QStringList{"sub2"});
   ASSERT_EQ(net()->getNodes().size(), 2u);
   const std::string made = net()->getNodes()[1]->getName();
   // Searching backwards from position 0 can match only at the start. The number behind the prefix
   // is left open, since it comes from a counter shared by the views.
   EXPECT_EQ(made.rfind("sub2_", 0), 0u) << made;
   EXPECT_EQ(net()->getNodes()[1]->getType(), "sub2");

   // Replaces the view over the same document; it gets a size and is shown so that the menu point
   // lies inside it.
   view = std::make_unique<QtNetwork>(nullptr, doc->getNetworkNamed("MAIN"));
   view->resize(800, 600);
   view->show();
   chooseFromMenu({}, &seen);
   contextMenu(QPointF(450, 450));
   EXPECT_EQ(seen, (QStringList{"sub1", "sub2"}));
}

// One counter for every view; a taken name moves on to the next number.
TEST_F(ViewTest, SubNetworkNodeNamesStayUnique) {
   open(fixtureDocument, "sub1");
   QAction sub2("sub2");
   view->menuTriggered(&sub2, QPointF(10, 10));
   view->menuTriggered(&sub2, QPointF(10, 10));
   const auto nodes = net()->getNodes();
   ASSERT_EQ(nodes.size(), 3u);
   EXPECT_NE(nodes[1]->getName(), nodes[2]->getName());
   // Skips the five characters of "sub2_" to get the number.
   const int first = std::stoi(nodes[1]->getName().substr(5));
   // Takes the name the counter would give next. If first is 7, the view made 7 and 8, this call
   // occupies 9, and the next node must become sub2_10.
   net()->createNode("sub2_" + std::to_string(first + 2), "sub2", 0, 0);
   view->menuTriggered(&sub2, QPointF(10, 10));
   EXPECT_EQ(net()->getNodes().back()->getName(), "sub2_" + std::to_string(first + 3));
}

TEST_F(ViewTest, RenamingTheNetwork) {
   open(fixtureDocument, "sub1");
   QSignalSpy renamed(view.get(), &QtNetwork::signalNetworkNameChanged);
   QString message;
   // The name is in use, so a message box follows the prompt; both answers are queued before the
   // rename starts.
   answerPrompt("sub2");
   closeMessage(&message);
   view->networkRenameTriggered();
   EXPECT_EQ(net()->getName(), "sub1");
   EXPECT_TRUE(message.contains("sub2")) << message.toStdString();
   EXPECT_EQ(renamed.count(), 0);

   QString title;
   answerPrompt("fresh", &title);
   view->networkRenameTriggered();
   EXPECT_EQ(title, "Enter New Network Name");
   EXPECT_EQ(net()->getName(), "fresh");
   ASSERT_EQ(renamed.count(), 1);
   // The signal's second argument is the new name.
   EXPECT_EQ(renamed[0][1].toString(), "fresh");

   // An empty answer leaves the name alone.
   answerPrompt("");
   view->networkRenameTriggered();
   EXPECT_EQ(net()->getName(), "fresh");
}

TEST_F(ViewTest, MainIsNeverRenamed) {
   open();
   EXPECT_EQ(openedBy([&] { view->networkRenameTriggered(); }), "none");
   EXPECT_EQ(net()->getName(), "MAIN");
}

// A probe type in the program's own registry for the length of a test.
struct RegisteredProbe {
   QString name;
   struct NoWindow : QtProbeBaseFactory {
      // The test needs only the name in the menu, so no probe window is made.
      QtProbe *create(QWidget *, const QString &, const int &, const int &) override { return nullptr; }
   };
   RegisteredProbe(const QString &name, const QString &type) : name(name) {
      QtProbeRegistry::registerFactory(name, new NoWindow);
      QtProbeRegistry::registerDataType(name, type);
   }
   // Doing this in a destructor clears the factory also when an ASSERT leaves the test early.
   ~RegisteredProbe() {
      // Deleted before the entry is erased: the map holds a plain pointer, and after the erase
      // this lookup would insert a new null entry instead.
      delete QtProbeRegistry::getFactoryMap()[name];
      QtProbeRegistry::getFactoryMap().erase(name);
   }
};

// The entries come from the registry the editor's library fills: the
// console it registers itself, and the types that accept the link's type.
TEST_F(ViewTest, ReadOnlyLinksOfferTheRegisteredProbes) {
   // "any" fits whatever the link carries, so this probe is offered. The next one accepts only
   // Vector<ObjectRef>, which the link from load to save does not carry, so it must be missing
   // from the list.
   RegisteredProbe plot("QtProbePlot", "any");
   RegisteredProbe sources("QtProbeSources", "Vector<ObjectRef>");
   open(fixtureDocument, "MAIN", false);
   QSignalSpy probed(view.get(), &QtNetwork::signalLinkProbed);
   QStringList top, offered;
   onNext<QMenu>([&](QMenu *menu) {
      top = menuEntries(menu);
      QMenu *probes = menu->actions().value(0)->menu();
      // A failing ASSERT leaves only this handler, not the test; the comparison of the offered
      // names then fails as well.
      ASSERT_NE(probes, nullptr);
      offered = menuEntries(probes);
      // Works the menus by keyboard: Right opens the active entry's submenu, and Return picks the
      // second entry there, QtProbePlot.
      menu->setActiveAction(menu->actions()[0]);
      QTest::keyClick(menu, Qt::Key_Right);
      probes->setActiveAction(probes->actions().value(1));
      QTest::keyClick(probes, Qt::Key_Return);
   });
   QtLink *link = view->linkItem(net()->getLinks()[0]);
   // The midpoint between the link's ends, so that the click falls on the link and not on a
   // terminal.
   contextMenu((link->sourcePoint() + link->destPoint()) / 2);
   EXPECT_EQ(top, QStringList{"Probe it!"});
   EXPECT_EQ(offered, (QStringList{"QtProbeConsole", "QtProbePlot"}));
   ASSERT_EQ(probed.count(), 1);
   EXPECT_EQ(probed[0][0].toInt(), 1);
   EXPECT_EQ(probed[0][1].toString(), "QtProbePlot");
}

TEST_F(ViewTest, EditableLinksShowNoMenuAtAll) {
   open();
   QtLink *link = view->linkItem(net()->getLinks()[0]);
   EXPECT_EQ(openedBy([&] { contextMenu((link->sourcePoint() + link->destPoint()) / 2); }), "none");
}

}  // namespace
