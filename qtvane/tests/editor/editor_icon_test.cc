/*
 * Tests the icon editor as opened from a node's context menu, from drawing a shape to the icon the
 * node then shows. The fixture points HOME at a temporary folder, so saved icons can be checked as
 * files there. One test follows a single node through saving, deleting and closing; the other
 * builds a second item for the same node after the save.
 */
#include <QDialogButtonBox>
#include <QFile>
#include <QGraphicsSvgItem>
#include <QPushButton>
#include <QTemporaryDir>

#include "QtIconEditor.h"
#include "QtIconScene.h"
#include "QtRectItem.h"
#include "editor_fixture.h"

using namespace NV;
using namespace NV::test;

namespace {

struct IconHookTest : ViewFixture {
   QTemporaryDir home;
   QByteArray oldHome = qgetenv("HOME");

   void SetUp() override {
      // HOME changes before open(), so whatever looks it up from then on finds the temporary
      // folder.
      qputenv("HOME", home.path().toUtf8());
      open();
   }
   void TearDown() override {
      // The base fixture is torn down first, while HOME still names the temporary folder.
      ViewFixture::TearDown();
      qputenv("HOME", oldHome);
   }

   // "Edit icon" from the node's menu; returns the editor it opened.
   QtIconEditor *editIcon(const std::string &name) {
      chooseFromMenu({"Edit icon"});
      contextMenu(centre(item(name)->getIcon()));
      return view->findChild<QtIconEditor *>();
   }
   static void apply(QtIconEditor *editor) {
      editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Apply)->click();
   }
};

TEST_F(IconHookTest, EditIconOpensTheEditorAndTheNodeShowsWhatItSaves) {
   QtNode *seq = item("seq");
   QtIconEditor *editor = editIcon("seq");
   ASSERT_NE(editor, nullptr);
   EXPECT_TRUE(editor->isVisible());
   EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
   EXPECT_EQ(editor->windowTitle(), "Icon editor");

   auto *scene = editor->findChild<QtIconScene *>();
   auto *rect = new QtRectItem(scene, QPointF(100, 100));
   rect->resize(QPointF(400, 400));
   // The shape was put into the scene directly, so the editor is told of it by hand.
   editor->itemInserted();
   apply(editor);

   const QString file = home.path() + "/.norvane/icons/Sequence.svg";
   ASSERT_TRUE(QFile::exists(file)) << "saved under the node's type";
   auto *svg = dynamic_cast<QGraphicsSvgItem *>(seq->getIcon());
   ASSERT_NE(svg, nullptr);
   EXPECT_EQ(svg->boundingRect().size(), QSizeF(24, 24));
   // The output sits 10 beyond the icon's width: 34 for the 24 wide SVG, and 40 once the 30 wide
   // square is back.
   EXPECT_EQ(output("seq", "OUTPUT")->pos().x(), 10 + 24) << "the outputs follow the narrower icon";

   // The rectangle is selected first so that deleteItem() has something to remove. Applying the
   // emptied scene must delete the file and bring back the plain square.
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
   // No event loop is running here to carry out a deferred deletion, so it is forced; the QPointer
   // turns null once the editor is destroyed.
   QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
   EXPECT_TRUE(closing.isNull());
}

TEST_F(IconHookTest, ANewNodeItemOfTheTypeShowsTheSavedIcon) {
   QtIconEditor *editor = editIcon("seq");
   ASSERT_NE(editor, nullptr);
   auto *rect = new QtRectItem(editor->findChild<QtIconScene *>(), QPointF(50, 50));
   rect->resize(QPointF(450, 450));
   editor->itemInserted();
   apply(editor);
   editor->close();

   // This item is built after the save, so its icon cannot come from an update sent to an existing
   // item.
   QtNode fresh(view.get(), node("seq"));
   EXPECT_NE(dynamic_cast<QGraphicsSvgItem *>(fresh.getIcon()), nullptr);
}

}  // namespace
