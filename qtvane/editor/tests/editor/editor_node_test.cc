/*
 * Tests the item that draws a node: its layout, where its icon comes from, its context menu and
 * its ties to the engine node and the icon editor. HOME points to a temporary folder, so user
 * icons are read and written there, and the tests plant files in it before a node item is made.
 * Menus and prompts block, so each answer is armed before the event that opens them. Changes are
 * made in the engine or the editor and then read from the item.
 */
#include <QDialogButtonBox>
#include <QFile>
#include <QGraphicsSvgItem>
#include <QPushButton>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "QtIconEditor.h"
#include "QtIconScene.h"
#include "QtRectItem.h"
#include "UINodeRepository.h"
#include "editor_fixture.h"

using namespace NV;
using namespace NV::test;

namespace {

const char svgIcon[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24">
<rect x="2" y="2" width="20" height="20" fill="blue"/></svg>
)";

// Creates the missing folders first, because the stream does not. The temporary stream closes at
// the end of the statement, so the file is complete for the next reader.
void writeFile(const QString &path, const char *text) {
   std::filesystem::create_directories(std::filesystem::path(path.toStdString()).parent_path());
   std::ofstream(path.toStdString()) << text;
}

// False for a null icon and for an SVG item too, since neither passes the cast.
bool isDefaultSquare(const QGraphicsItem *icon) {
   const auto *square = dynamic_cast<const QGraphicsRectItem *>(icon);
   return square && square->rect() == QRectF(0, 0, 30, 30) && square->brush().color() == QColor(Qt::green);
}

// oldHome is read while the fixture is constructed, before SetUp changes the variable.
struct NodeTest : ViewFixture {
   QTemporaryDir home;
   QByteArray oldHome = qgetenv("HOME");

   void SetUp() override {
      // Must come before open(), which creates the node items, and these look for their icons in
      // the user's folder.
      qputenv("HOME", home.path().toUtf8());
      open();
   }
   void TearDown() override {
      // The view closes while HOME still names the temporary folder; the real one is put back only
      // afterwards.
      ViewFixture::TearDown();
      qputenv("HOME", oldHome);
   }
   QString userIcon(const QString &type) const { return home.path() + "/.norvane/icons/" + type + ".svg"; }
};

// One input, two outputs, the default icon.
TEST_F(NodeTest, LaysOutTerminalsIconAndLabel) {
   QtNode *seq = item("seq");
   // The label's size depends on the font, so it is measured and the expected positions are
   // derived from it.
   const double h = seq->getLabel()->boundingRect().height();
   const double w = seq->getLabel()->boundingRect().width();
   EXPECT_TRUE(isDefaultSquare(seq->getIcon()));
   EXPECT_EQ(seq->getIcon()->pos(), QPointF(10, 0));
   // With rows 15 apart and a label 40 high, the single input would sit at 12.5 and the two
   // outputs at 5 and 20.
   EXPECT_EQ(input("seq", "INPUT")->pos(), QPointF(0, (h - 15) / 2));
   EXPECT_EQ(output("seq", "OUTPUT")->pos(), QPointF(40, (h - 30) / 2));
   EXPECT_EQ(output("seq", "NOT_END")->pos(), QPointF(40, 15 + (h - 30) / 2));
   // The full width is 50: input 10, icon 30, output 10.
   EXPECT_EQ(seq->getLabel()->pos(), QPointF((50 - w) / 2, 30));
   EXPECT_EQ(seq->getLabel()->toPlainText(), "seq\n[Sequence]");
   EXPECT_EQ(seq->rect(), seq->childrenBoundingRect().adjusted(-5, -5, 5, 5));
   EXPECT_EQ(seq->zValue(), 1.0);
   EXPECT_EQ(seq->type(), QGraphicsItem::UserType + 1);
   EXPECT_TRUE(seq->flags() & QGraphicsItem::ItemSendsGeometryChanges);
}

TEST_F(NodeTest, TerminalsAddedAndRemovedInTheEngineReLayTheColumn) {
   // Only the engine node is changed; the item has to pick up the new terminal by itself.
   UITerminal *added = node("seq")->addTerminal("MORE", UINetTerminal::INPUT);
   const double h = item("seq")->getLabel()->boundingRect().height();
   ASSERT_NE(item("seq")->getQtTerminal(added), nullptr);
   EXPECT_EQ(input("seq", "INPUT")->pos(), QPointF(0, (h - 30) / 2));
   EXPECT_EQ(input("seq", "MORE")->pos(), QPointF(0, 15 + (h - 30) / 2));
   // Deleting the engine's terminal removes its item and centres the column again for one row.
   delete node("seq")->getInputNamed("INPUT");
   EXPECT_EQ(input("seq", "MORE")->pos(), QPointF(0, (h - 15) / 2));
   // The three terminals are MORE, OUTPUT and NOT_END.
   EXPECT_EQ(item("seq")->childItems().size(), 5);  // icon, label, three terminals
}

TEST_F(NodeTest, IconFallsBackToTheDefaultSquare) {
   // Planted before the nodes are created. The file for Save is unreadable as SVG, and Sequence
   // and Unknown get none, so those three fall back to the square.
   writeFile(userIcon("Load"), svgIcon);
   writeFile(userIcon("Save"), "not an SVG");
   writeFile(userIcon("Nobody"), svgIcon);
   const struct {
      const char *type;
      bool svg;
   } cases[] = {{"Load", true}, {"Save", false}, {"Sequence", false}, {"Nobody", true}, {"Unknown", false}};
   for (const auto &c : cases) {
      // Creating the node in the engine also makes its item in the view, which the next line looks
      // up.
      UINode *made = net()->createNode(std::string("icon_") + c.type, c.type, 0, 0);
      const QGraphicsItem *icon = view->nodeItem(made)->getIcon();
      if (c.svg) {
         ASSERT_NE(dynamic_cast<const QGraphicsSvgItem *>(icon), nullptr) << c.type;
         EXPECT_EQ(icon->boundingRect().size(), QSizeF(24, 24)) << c.type;
      } else {
         EXPECT_TRUE(isDefaultSquare(icon)) << c.type;
      }
   }
}

// A descriptor naming an icon file that is not installed.
TEST_F(NodeTest, MissingInstalledIconFallsBack) {
   QTemporaryDir toolbox;
   writeFile(toolbox.path() + "/x.nodes.xml", R"(<Toolbox>
  <NodeType name="Pretty" category="Test" icon="no-such-icon.svg">
    <Output name="OUT" type="any"/>
  </NodeType>
</Toolbox>
)");
   UINodeRepository::Scan({toolbox.path().toStdString()});
   EXPECT_TRUE(isDefaultSquare(view->nodeItem(net()->createNode("p", "Pretty", 0, 0))->getIcon()));
   // From here on a user icon exists for the type, and it is used where the installed one could
   // not be found.
   writeFile(userIcon("Pretty"), svgIcon);
   EXPECT_NE(dynamic_cast<QGraphicsSvgItem *>(view->nodeItem(net()->createNode("q", "Pretty", 0, 0))->getIcon()),
             nullptr);
   UINodeRepository::Scan(std::vector<std::string>{});
}

TEST_F(NodeTest, SavedIconReplacesTheIcon) {
   QtNode *seq = item("seq");
   writeFile(userIcon("drawn"), svgIcon);
   seq->iconSaved(userIcon("drawn"));
   ASSERT_NE(dynamic_cast<QGraphicsSvgItem *>(seq->getIcon()), nullptr);
   // The outputs stand right of the icon: input 10 plus icon 24 gives 34, against 40 with the
   // square.
   EXPECT_EQ(output("seq", "OUTPUT")->pos().x(), 10 + 24);
   seq->iconSaved("");
   EXPECT_TRUE(isDefaultSquare(seq->getIcon()));
   EXPECT_EQ(output("seq", "OUTPUT")->pos().x(), 40);
}

TEST_F(NodeTest, RenameGoesThroughTheEngine) {
   QString title;
   // Both answers are armed before the menu opens. Each waits for its own widget class, so the
   // prompt's answer leaves the menu alone.
   answerPrompt("renamed", &title);
   chooseFromMenu({"Rename"});
   contextMenu(centre(item("seq")->getIcon()));
   EXPECT_EQ(title, "Enter new Node Name");
   EXPECT_NE(node("renamed"), nullptr);
   EXPECT_TRUE(item("renamed")->getLabel()->toPlainText().startsWith("renamed\n"));

   QString message;
   // The name is taken by another node, so the engine refuses it: the node keeps its name and a
   // message mentions the clash.
   answerPrompt("load");
   closeMessage(&message);
   chooseFromMenu({"Rename"});
   contextMenu(centre(item("renamed")->getIcon()));
   EXPECT_NE(node("renamed"), nullptr);
   EXPECT_TRUE(message.contains("load")) << message.toStdString();

   // A null string cancels the prompt while an empty one is accepted as text; neither renames the
   // node.
   for (const QString &answer : {QString(), QString("")}) {
      answerPrompt(answer);
      chooseFromMenu({"Rename"});
      contextMenu(centre(item("renamed")->getIcon()));
      EXPECT_NE(node("renamed"), nullptr);
   }
}

TEST_F(NodeTest, DoubleClickAndMenuOpenTheReplaceableEditors) {
   std::vector<std::string> opened;
   QtNode *seq = item("seq");
   // The test takes the view's place as the receiver of the node's requests.
   QObject::disconnect(seq, nullptr, view.get(), nullptr);
   QObject::connect(seq, &QtNode::propertiesRequested,
                    [&](QtNode *n) { opened.push_back("properties " + n->getUINode()->getName()); });
   QObject::connect(seq, &QtNode::iconEditRequested,
                    [&](QtNode *n) { opened.push_back("icon " + n->getUINode()->getType()); });
   const QPointF at = centre(item("seq")->getIcon());
   // A double click with the right button must request nothing, so only the left one shows up in
   // the list below.
   mouse(QEvent::MouseButtonDblClick, at, Qt::RightButton, Qt::RightButton);
   mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
   QStringList seen;
   chooseFromMenu({"Edit icon"}, &seen);
   contextMenu(at);
   EXPECT_EQ(seen, (QStringList{"Edit properties", "Edit icon", "Rename"}));
   chooseFromMenu({"Edit properties"});
   contextMenu(at);
   // One entry for the left double click and one for each menu choice, in that order.
   EXPECT_EQ(opened, (std::vector<std::string>{"properties seq", "icon Sequence", "properties seq"}));
}

TEST_F(NodeTest, ReadOnlyNodesShowNoMenu) {
   // Replaces the view from SetUp with one on a document that is not editable.
   open(fixtureDocument, "MAIN", false);
   EXPECT_EQ(openedBy([&] { contextMenu(centre(item("seq")->getIcon())); }), "none");
}

TEST_F(NodeTest, OrphanedItemKeepsItsLookAndTouchesNothing) {
   // A second item for the same node, owned by the test, so it outlives the node's removal from
   // the engine.
   auto orphan = std::make_unique<QtNode>(view.get(), node("seq"));
   net()->removeNode(node("seq"));
   EXPECT_EQ(orphan->getUINode(), nullptr);
   // Joining the scene and moving both run the item's change handling, now with no engine node
   // behind it.
   view->scene()->addItem(orphan.get());
   orphan->setPos(400, 400);
   EXPECT_EQ(orphan->childItems().size(), 5);
   EXPECT_EQ(openedBy([&] { contextMenu(centre(orphan->getIcon())); }), "none");
}

// "Edit icon" from a node's menu; returns the editor it opened.
QtIconEditor *editIcon(NodeTest &t, const std::string &name) {
   // Armed first, since the menu blocks inside contextMenu(). The editor does not block, so it can
   // be looked up among the view's children right after; the result is null when none opened.
   chooseFromMenu({"Edit icon"});
   t.contextMenu(t.centre(t.item(name)->getIcon()));
   return t.view->findChild<QtIconEditor *>();
}

// Apply saves and leaves the editor open, so a test can go on drawing and apply again.
void apply(QtIconEditor *editor) {
   editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Apply)->click();
}

TEST_F(NodeTest, EditIconOpensTheEditorAndTheNodeShowsWhatItSaves) {
   QtNode *seq = item("seq");
   QtIconEditor *editor = editIcon(*this, "seq");
   ASSERT_NE(editor, nullptr);
   EXPECT_TRUE(editor->isVisible());
   EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
   EXPECT_EQ(editor->windowTitle(), "Icon editor");

   auto *scene = editor->findChild<QtIconScene *>();
   auto *rect = new QtRectItem(scene, QPointF(100, 100));
   rect->resize(QPointF(400, 400));
   // The rectangle was added by code and not drawn with the mouse, so the editor is told about it
   // here.
   editor->itemInserted();
   apply(editor);

   const QString file = userIcon("Sequence");
   ASSERT_TRUE(QFile::exists(file)) << "saved under the node's type";
   auto *svg = dynamic_cast<QGraphicsSvgItem *>(seq->getIcon());
   ASSERT_NE(svg, nullptr);
   EXPECT_EQ(svg->boundingRect().size(), QSizeF(24, 24));
   EXPECT_EQ(output("seq", "OUTPUT")->pos().x(), 10 + 24) << "the outputs follow the narrower icon";

   // Applying an empty drawing deletes the saved file, and the node goes back to the square, with
   // its outputs at 40 again.
   rect->setSelected(true);
   editor->deleteItem();
   apply(editor);
   EXPECT_FALSE(QFile::exists(file));
   const auto *square = dynamic_cast<const QGraphicsRectItem *>(seq->getIcon());
   ASSERT_NE(square, nullptr);
   EXPECT_EQ(square->rect(), QRectF(0, 0, 30, 30));
   EXPECT_EQ(output("seq", "OUTPUT")->pos().x(), 10 + 30);

   QPointer<QtIconEditor> closing = editor;
   editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
   // The closed editor is deleted later through a posted event; sending that event here lets the
   // guarded pointer show that it is gone.
   QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
   EXPECT_TRUE(closing.isNull());
}

TEST_F(NodeTest, ANewNodeItemOfTheTypeShowsTheSavedIcon) {
   QtIconEditor *editor = editIcon(*this, "seq");
   ASSERT_NE(editor, nullptr);
   auto *rect = new QtRectItem(editor->findChild<QtIconScene *>(), QPointF(50, 50));
   rect->resize(QPointF(450, 450));
   editor->itemInserted();
   apply(editor);
   editor->close();

   // Built after the save and directly, not through the view, so its icon can only come from the
   // saved file.
   QtNode fresh(view.get(), node("seq"));
   EXPECT_NE(dynamic_cast<QGraphicsSvgItem *>(fresh.getIcon()), nullptr);
}

}  // namespace
