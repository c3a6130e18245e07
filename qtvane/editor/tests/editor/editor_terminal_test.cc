/*
 * Links terminals by dragging and marks them as network inputs, outputs or conditions by modifier
 * click or menu. Gestures act on the view's items, while results are read back from the engine's
 * links and net terminals; item counts show that the two stay in step. The fixture starts with one
 * link, from load.OUTPUT to save.INPUT. Prompts and menus are answered by handlers queued before
 * the gesture that opens them.
 */
#include "QtNetTerminal.h"
#include "editor_fixture.h"

using namespace NV;
using namespace NV::test;

namespace {

struct TerminalTest : ViewFixture {
   void SetUp() override { open(); }

   // Turns the engine's links into pairs of "node.terminal" names, in the engine's order, so that
   // whole lists compare at once. The first of a pair is the from terminal, whichever end the drag
   // began at.
   std::vector<std::pair<std::string, std::string>> links() const {
      std::vector<std::pair<std::string, std::string>> list;
      for (const UILink *l : net()->getLinks())
         list.emplace_back(l->getFromTerminal()->getNode()->getName() + "." + l->getFromTerminal()->getName(),
                           l->getToTerminal()->getNode()->getName() + "." + l->getToTerminal()->getName());
      return list;
   }
};

using Links = std::vector<std::pair<std::string, std::string>>;

TEST_F(TerminalTest, DragsLinkAnOutputToAnInputEitherWay) {
   drag(centre(output("save", "OUTPUT")), centre(input("seq", "INPUT")));
   EXPECT_EQ(links(), (Links{{"load.OUTPUT", "save.INPUT"}, {"save.OUTPUT", "seq.INPUT"}}));
   EXPECT_EQ(itemsOf<QtLink>(), 2);

   // The new link is second in the list, hence index 1. It has to go before the reverse drag,
   // since an input that is already fed refuses another link.
   net()->removeLink(net()->getLinks()[1]);
   drag(centre(input("seq", "INPUT")), centre(output("save", "OUTPUT")));
   EXPECT_EQ(links(), (Links{{"load.OUTPUT", "save.INPUT"}, {"save.OUTPUT", "seq.INPUT"}}));
}

// Refused drags, the editor's own and the engine's, end without a message.
TEST_F(TerminalTest, RefusedDragsMakeNothingAndLeaveNoLine) {
   // The items and points are looked up once for the whole table, which works because a refused
   // drag leaves the scene as it was.
   const struct {
      const char *what;
      QtTerminal *from;
      QPointF to;
   } cases[] = {
       {"same node", output("seq", "OUTPUT"), centre(input("seq", "INPUT"))},
       {"two inputs", input("seq", "INPUT"), centre(input("save", "INPUT"))},
       {"two outputs", output("load", "OUTPUT"), centre(output("seq", "NOT_END"))},
       {"already linked", input("save", "INPUT"), centre(output("load", "OUTPUT"))},
       {"input already fed", output("seq", "OUTPUT"), centre(input("save", "INPUT"))},
       {"itself", output("load", "OUTPUT"), centre(output("load", "OUTPUT"))},
       {"empty canvas", output("load", "OUTPUT"), QPointF(600, 500)},
   };
   for (const auto &c : cases) {
      EXPECT_EQ(openedBy([&] { drag(centre(c.from), c.to); }), "none") << c.what;
      // The fixture's own link must survive each case, so both counts stay at 1 rather than 0.
      EXPECT_EQ(net()->getLinks().size(), 1u) << c.what;
      EXPECT_EQ(itemsOf<QtLink>(), 1) << c.what;
      EXPECT_FALSE(c.from->isDragging()) << c.what;
   }
}

TEST_F(TerminalTest, TheTerminalUnderADragTurnsGreen) {
   QtTerminal *from = output("save", "OUTPUT");
   QtTerminal *target = input("seq", "INPUT");
   // Press, move and release are sent one by one, because the colours and texts to check exist
   // only while the button is down.
   mouse(QEvent::MouseButtonPress, centre(from), Qt::LeftButton, Qt::LeftButton);
   EXPECT_EQ(itemsOf<QtLink>(), 2);  // the line being dragged
   mouse(QEvent::MouseMove, centre(target), Qt::NoButton, Qt::LeftButton);
   EXPECT_EQ(target->brush().color(), QColor(Qt::green));
   EXPECT_TRUE(target->getInfoText()->isVisible());
   EXPECT_EQ(target->getInfoText()->toPlainText(), "INPUT\ntype=Vector<ObjectRef>");
   // An input's text stands to the left of its terminal.
   EXPECT_LT(target->getInfoText()->pos().x(), target->scenePos().x());

   // Over empty canvas the target must get its half-transparent red back and hide its text,
   // although the drag still goes on.
   mouse(QEvent::MouseMove, QPointF(600, 500), Qt::NoButton, Qt::LeftButton);
   EXPECT_EQ(target->brush().color(), QColor(255, 0, 0, 128));
   EXPECT_FALSE(target->getInfoText()->isVisible());
   mouse(QEvent::MouseButtonRelease, QPointF(600, 500), Qt::LeftButton, Qt::NoButton);
   // The release on empty canvas takes the dragged line away, leaving the fixture's link.
   EXPECT_EQ(itemsOf<QtLink>(), 1);
}

TEST_F(TerminalTest, ShiftClickMakesANetworkTerminalNamedInTheDialog) {
   QtTerminal *terminal = input("seq", "INPUT");
   QString title;
   // Queued before the click, which opens the prompt.
   answerPrompt("LIST", &title);
   click(centre(terminal), Qt::ShiftModifier);
   EXPECT_EQ(title, "Network Terminal Name");
   UINetTerminal *marking = node("seq")->getInputNamed("INPUT")->getNetTerminal();
   ASSERT_NE(marking, nullptr);
   EXPECT_EQ(marking->getName(), "LIST");
   EXPECT_EQ(marking->getType(), UINetTerminal::INPUT);
   ASSERT_NE(terminal->getNetTerminalItem(), nullptr);
   EXPECT_EQ(terminal->getNetTerminalItem()->toPlainText(), "LIST");

   // Already marked, or Shift with another modifier: nothing at all.
   EXPECT_EQ(openedBy([&] { click(centre(terminal), Qt::ShiftModifier); }), "none");
   // seq.OUTPUT carries no marking yet, so it is the added Alt that stops the click here, not an
   // existing marking.
   EXPECT_EQ(openedBy([&] { click(centre(output("seq", "OUTPUT")), Qt::ShiftModifier | Qt::AltModifier); }), "none");
   EXPECT_EQ(node("seq")->getOutputNamed("OUTPUT")->getNetTerminal(), nullptr);
}

TEST_F(TerminalTest, CancelledOrEmptyNamesMakeNoNetworkTerminal) {
   // The null string stands for a cancelled prompt, the empty one for a prompt accepted without
   // text.
   for (const QString &answer : {QString(), QString("")}) {
      answerPrompt(answer);
      click(centre(output("seq", "OUTPUT")), Qt::ShiftModifier);
      EXPECT_EQ(node("seq")->getOutputNamed("OUTPUT")->getNetTerminal(), nullptr);
   }
}

TEST_F(TerminalTest, CtrlClickMakesAConditionOnOutputsOnly) {
   // No prompt opens: the marking is named CONDITION without asking.
   EXPECT_EQ(openedBy([&] { click(centre(output("seq", "NOT_END")), Qt::ControlModifier); }), "none");
   UINetTerminal *marking = node("seq")->getOutputNamed("NOT_END")->getNetTerminal();
   ASSERT_NE(marking, nullptr);
   EXPECT_EQ(marking->getName(), "CONDITION");
   EXPECT_EQ(marking->getType(), UINetTerminal::CONDITION);
   EXPECT_EQ(output("seq", "NOT_END")->getNetTerminalItem()->defaultTextColor(), QColor(0, 0, 0));

   click(centre(input("seq", "INPUT")), Qt::ControlModifier);
   EXPECT_EQ(node("seq")->getInputNamed("INPUT")->getNetTerminal(), nullptr);
}

TEST_F(TerminalTest, MenuOffersWhatFitsTheTerminal) {
   QStringList seen;
   // With nothing to choose, the menu is only recorded: "(off)" follows a disabled entry and "-"
   // is a separator.
   chooseFromMenu({}, &seen);
   contextMenu(centre(input("seq", "INPUT")));
   EXPECT_EQ(seen, (QStringList{"Add network input", "Add network output(off)", "-", "Add condition output(off)", "-",
                                "Remove input/output(off)"}));

   // Choosing the entry leads on to the name prompt, so both answers must be waiting before the
   // menu opens.
   answerPrompt("OUT");
   chooseFromMenu({"Add network output"}, &seen);
   contextMenu(centre(output("seq", "OUTPUT")));
   EXPECT_EQ(seen, (QStringList{"Add network input(off)", "Add network output", "-", "Add condition output", "-",
                                "Remove input/output(off)"}));
   UINetTerminal *marking = node("seq")->getOutputNamed("OUTPUT")->getNetTerminal();
   ASSERT_NE(marking, nullptr);
   EXPECT_EQ(marking->getType(), UINetTerminal::OUTPUT);

   // A marked terminal offers only the removal, the reverse of what an unmarked one offers.
   // Removing must clear the terminal and the network's own list.
   chooseFromMenu({"Remove input/output"}, &seen);
   contextMenu(centre(output("seq", "OUTPUT")));
   EXPECT_EQ(seen, (QStringList{"Add network input(off)", "Add network output(off)", "-",
                                "Add condition output(off)", "-", "Remove input/output"}));
   EXPECT_EQ(node("seq")->getOutputNamed("OUTPUT")->getNetTerminal(), nullptr);
   EXPECT_TRUE(net()->getNetTerminals().empty());
}

TEST_F(TerminalTest, ReadOnlyTerminalsOfferNoMenu) {
   // Replaces the editable view from SetUp() by a read-only one.
   open(fixtureDocument, "MAIN", false);
   EXPECT_EQ(openedBy([&] { contextMenu(centre(input("seq", "INPUT"))); }), "none");
}

TEST_F(TerminalTest, LabelsStandBesideTheirTerminals) {
   // The pointers need not be kept: constructing a net terminal attaches it to the terminal it is
   // given.
   new UINetTerminal(node("seq")->getInputNamed("INPUT"), UINetTerminal::INPUT, "IN");
   new UINetTerminal(node("seq")->getOutputNamed("OUTPUT"), UINetTerminal::OUTPUT, "OUT");
   // The view's own notices make no label: a new view shows them.
   UINetwork *shown = net();
   // The new view is built while the old one still exists, and the assignment then destroys the
   // old one with its items. Items must therefore be looked up after this line.
   view = std::make_unique<QtNetwork>(nullptr, shown);
   const QtNetTerminal *in = input("seq", "INPUT")->getNetTerminalItem();
   const QtNetTerminal *out = output("seq", "OUTPUT")->getNetTerminalItem();
   ASSERT_NE(in, nullptr);
   ASSERT_NE(out, nullptr);
   // An input's label ends 15 units left of its terminal, so its x depends on its width: 20 units
   // wide gives x = -35. An output's label simply starts at 15.
   EXPECT_DOUBLE_EQ(in->pos().x() + in->boundingRect().width(), -15);
   EXPECT_EQ(in->pos().y(), -5);
   EXPECT_EQ(out->pos(), QPointF(15, -5));
   EXPECT_EQ(in->defaultTextColor(), QColor(255, 0, 0));
}

TEST_F(TerminalTest, OnlyShiftClickOnALabelRemovesTheMarking) {
   QtTerminal *terminal = output("seq", "OUTPUT");
   // Marked without a gesture, so the terminal is handed the net terminal to make its label.
   terminal->addNetTerminal(new UINetTerminal(node("seq")->getOutputNamed("OUTPUT"), UINetTerminal::OUTPUT, "OUT"));
   // Kept as a point, because the label itself is gone after the last click.
   const QPointF at = centre(terminal->getNetTerminalItem());
   click(at);
   click(at, Qt::ShiftModifier | Qt::ControlModifier);
   EXPECT_NE(node("seq")->getOutputNamed("OUTPUT")->getNetTerminal(), nullptr);
   EXPECT_FALSE(terminal->getNetTerminalItem()->isSelected());

   click(at, Qt::ShiftModifier);
   EXPECT_EQ(node("seq")->getOutputNamed("OUTPUT")->getNetTerminal(), nullptr);
   EXPECT_EQ(terminal->getNetTerminalItem(), nullptr);
   // The terminal forgets its label at once, but the item goes only by a deferred delete. That is
   // delivered by hand, since no event loop runs here and processEvents() would not do it.
   QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
   EXPECT_EQ(itemsOf<QtNetTerminal>(), 0);
}

}  // namespace
