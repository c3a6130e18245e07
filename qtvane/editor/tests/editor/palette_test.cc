/*
 * Builds the node palette tree from a repository filled by each test, then checks its items, error
 * reports, tooltips and dragging. Fixture tests call entry() first and construct a QtNodeTreeView
 * afterwards, because the tree is read from the repository as the view is made. outline() then
 * flattens the tree into one string that shows nesting and order together. The repository is
 * global, so the fixture swaps its contents out before a test and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <memory>

#include "Node.h"
#include "NodeFactory.h"
#include "QtNodeTreeView.h"
#include "UINodeRepository.h"

using namespace NV;

namespace {

// Gives the factories a concrete class to build. getOutput returns an empty ObjectRef, as these
// tests look at names and never at results.
class PaletteNode : public Node {
 public:
   PaletteNode(std::string name, const ParameterSet &params) : Node(std::move(name), params) {}
   ObjectRef getOutput(int, int) override { return {}; }
};

// Types with a factory; the repository entries of a test name them.
bool registerFactories() {
   // PalMissing must stay out of this list: the test on left-out types expects the report that it
   // has no factory.
   for (const char *type : {"PalGain", "PalWindow", "PalCamera", "PalFFT", "PalFlat", "PalGap", "PalTrail", "PalLead",
                            "Filters", "Signal", "PalShadow", "PalBuiltin"})
      Node::addFactory(type, new NodeFactory<PaletteNode>(type));
   // The value lets a static local be initialised by this call.
   return true;
}

// Replaces the node repository with the entries of one test.
class PaletteTest : public ::testing::Test {
 protected:
   // Starts empty, so the swap in SetUp also clears the global map for the test.
   UINodeRepository::Map saved;

   void SetUp() override {
      // SetUp runs before each test, but a static local is initialised once, so the factories are
      // added a single time per process.
      static bool registered = registerFactories();
      (void)registered;
      std::swap(saved, *UINodeRepository::GlobalRepository());
   }
   void TearDown() override {
      // The map holds raw pointers allocated by entry(), so they are freed before the assignment
      // below discards them. A view local to the test body is already gone by now.
      for (auto &entry : *UINodeRepository::GlobalRepository()) delete entry.second;
      *UINodeRepository::GlobalRepository() = std::move(saved);
   }
   // Enter each type once per test, since the map keeps a single raw pointer per name.
   void entry(const std::string &type, const std::string &category, int kind = NodeInfo::toolbox,
              const std::string &description = "") {
      NodeInfo *info = new NodeInfo;
      info->category = category;
      info->kind = kind;
      // An empty description is replaced, so PalGain gets "about PalGain", the text the tooltip
      // checks look for.
      info->description = description.empty() ? "about " + type : description;
      (*UINodeRepository::GlobalRepository())[type] = info;
   }
};

// The tree below an item as text: "name" for a leaf, "name(children)" otherwise.
QString outline(const QTreeWidgetItem *item) {
   // Walks depth first in child order, so a wrong sort changes the string too. An item without
   // text still shows its parentheses: "(Z(PalLead))" is an unnamed item holding Z.
   QString text = item->text(0);
   if (item->childCount() == 0) return text;
   QStringList children;
   for (int i = 0; i < item->childCount(); i++) children << outline(item->child(i));
   return text + "(" + children.join(",") + ")";
}

}  // namespace

TEST(PaletteCategoryTest, SplitsAtColons) {
   // A leading or doubled colon makes an empty segment, while a trailing colon adds none and empty
   // text gives no segments at all.
   struct Case {
      std::string category;
      std::vector<std::string> segments;
   } cases[] = {{"", {}},
                {"A", {"A"}},
                {"A:B", {"A", "B"}},
                {"A::B", {"A", "", "B"}},
                {"A:", {"A"}},
                {":A", {"", "A"}},
                {"Signal:Audio:Filters", {"Signal", "Audio", "Filters"}}};
   for (const Case &c : cases) EXPECT_EQ(QtNodeTreeView::extractCategory(c.category), c.segments) << c.category;
}

TEST_F(PaletteTest, TypesStandUnderTheirCategoryPathsSorted) {
   entry("PalWindow", "Signal:Audio");
   entry("PalGain", "Signal:Audio");
   entry("PalCamera", "Signal:Video");
   entry("PalFlat", "");
   entry("PalGap", "A::B");
   entry("PalTrail", "A:");
   entry("PalLead", ":Z");
   entry("PalBuiltin", "General", NodeInfo::builtin);
   QtNodeTreeView palette;
   ASSERT_EQ(palette.topLevelItemCount(), 1);
   // Categories and types are sorted together: the unnamed item from ":Z" comes first, and
   // PalFlat, which has no category, stands between General and Signal. "A::B" keeps its empty
   // middle level, while "A:" puts PalTrail directly under A.
   EXPECT_EQ(outline(palette.rootItem()),
             "Nodes((Z(PalLead)),A((B(PalGap)),PalTrail),General(PalBuiltin),PalFlat,"
             "Signal(Audio(PalGain,PalWindow),Video(PalCamera)))");
   // value(0) yields a null pointer when nothing matches, so the assertion below can stop the
   // test.
   const QTreeWidgetItem *gain = palette.findItems("PalGain", Qt::MatchExactly | Qt::MatchRecursive).value(0);
   ASSERT_NE(gain, nullptr);
   EXPECT_EQ(gain->toolTip(0), "about PalGain");
}

TEST_F(PaletteTest, TypesWithoutFactoryOrOfUnknownKindAreReportedAndLeftOut) {
   entry("PalGain", "Signal");
   entry("PalMissing", "Signal");
   entry("PalOdd", "Signal", 3);
   // Capture has to start before the view is constructed, because the reports are written during
   // construction.
   testing::internal::CaptureStderr();
   QtNodeTreeView palette;
   const std::string err = testing::internal::GetCapturedStderr();
   EXPECT_EQ(outline(palette.rootItem()), "Nodes(Signal(PalGain))");
   EXPECT_NE(err.find("****** ERROR Unknown factory named :PalMissing\n"), std::string::npos) << err;
   EXPECT_NE(err.find("QtNodeTreeView::scanNodeRepository() - Unknown kind : 3\n"), std::string::npos) << err;
}

TEST_F(PaletteTest, ATypeAndACategoryOfOneNameShareAnItem) {
   // Entries go in by type name: the type "Filters" makes its item before
   // PalGain's category descends into it; PalShadow's category makes the
   // item "Signal" before the type of that name finds it and stays out.
   entry("Filters", "");
   entry("PalGain", "Filters");
   entry("PalShadow", "Signal");
   entry("Signal", "");
   QtNodeTreeView palette;
   EXPECT_EQ(outline(palette.rootItem()), "Nodes(Filters(PalGain),Signal(PalShadow))");
   EXPECT_EQ(palette.rootItem()->child(0)->toolTip(0), "about Filters");
   // An empty tooltip shows that the item was made for a category and that the later type did not
   // fill it in.
   EXPECT_EQ(palette.rootItem()->child(1)->toolTip(0), "");
}

TEST_F(PaletteTest, DragsCarryTheItemTextAndDropsChangeNothing) {
   entry("PalGain", "Signal");
   QtNodeTreeView palette;
   QStringList dragged;
   // The starter is static, so it outlives this view. This one records the text instead of
   // beginning a drag and frees the data it receives. It refers to locals, so it must be reset
   // before they go out of scope.
   QtNodeTreeView::setDragStarter([&](QWidget *source, QMimeData *data) {
      EXPECT_EQ(source, &palette);
      dragged << data->text();
      delete data;
   });
   // Items need to be laid out and expanded, or visualItemRect has no usable rectangle for them.
   palette.show();
   palette.expandAll();
   auto move = [&](const QTreeWidgetItem *item, Qt::MouseButtons buttons) {
      palette.setCurrentItem(const_cast<QTreeWidgetItem *>(item));
      const QPoint at = palette.visualItemRect(item).center();
      // A move changes no button, hence NoButton; the buttons held down go in the next argument,
      // and they decide whether a drag starts.
      QMouseEvent event(QEvent::MouseMove, at, palette.viewport()->mapToGlobal(at), Qt::NoButton, buttons,
                        Qt::NoModifier);
      QCoreApplication::sendEvent(palette.viewport(), &event);
   };
   const QTreeWidgetItem *gain = palette.findItems("PalGain", Qt::MatchExactly | Qt::MatchRecursive).value(0);
   move(gain, Qt::RightButton);
   EXPECT_TRUE(dragged.isEmpty());
   move(gain, Qt::LeftButton);
   move(palette.rootItem(), Qt::LeftButton);
   // The right-button move added nothing, and the root can be dragged just like a type.
   EXPECT_EQ(dragged, (QStringList{"PalGain", "Nodes"}));
   QtNodeTreeView::setDragStarter(nullptr);

   // PalOther occurs nowhere in the tree, so an accepted drop would show up in the outline.
   QMimeData dropped;
   dropped.setText("PalOther");
   const QPoint at = palette.visualItemRect(gain).center();
   QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
   QCoreApplication::sendEvent(palette.viewport(), &enter);
   QDropEvent drop(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
   QCoreApplication::sendEvent(palette.viewport(), &drop);
   EXPECT_EQ(outline(palette.rootItem()), "Nodes(Signal(PalGain))");
}
