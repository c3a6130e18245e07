/*
 * Drives the document properties dialog through its own widgets and checks what reaches the
 * UIDocument behind it. A test opens the dialog on the fixture's document, edits fields, presses
 * Ok or Cancel and then reads the document back, so screen and stored data are compared
 * separately. Message boxes block inside the button press, so their answer is armed before the
 * press. Opening alone already changes the document, because a parameter that MAIN uses but the
 * document lacks is added at once.
 */
#include <QGroupBox>
#include <QPushButton>
#include <QTextEdit>

#include "QtDocument.h"
#include "QtDocumentParameters.h"
#include "dialog_fixture.h"

using namespace NV;
using namespace NV::test;

namespace {

// MAIN declares FILE (stored by the document) and OUT (not stored); EXTRA
// is the document's own.
const char parametersDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1" category="Test:Old" connectionPort="50000">
  <Comments>Old comments.</Comments>
  <Parameter name="FILE" type="string" value="frames.txt" description="input file" />
  <Parameter name="EXTRA" type="int" value="5" description="not declared" />
  <Network name="MAIN" type="plain">
    <Node name="load" type="Load" x="0" y="0"><Parameter name="FILENAME" type="subnet_param" value="FILE" /></Node>
    <Node name="save" type="Save" x="200" y="0"><Parameter name="FILENAME" type="subnet_param" value="OUT" /></Node>
  </Network>
</Document>
)";

// The dialog keeps a raw pointer to the document, so dialog is declared after doc and is destroyed
// before it.
struct DocumentDialogTest : ::testing::Test {
   std::unique_ptr<UIDocument> doc = loadDocument(parametersDocument);
   std::unique_ptr<QtDocumentParameters> dialog;

   // A timer left by a failed test still refers to that test's locals, so it is stopped before
   // anything can run the event loop again.
   void TearDown() override {
      stopPendingAnswers();
      dialog.reset();
   }
   // The new dialog is built before the assignment deletes the old one, so after an earlier open()
   // both exist for a moment on the same document.
   void open() { dialog = std::make_unique<QtDocumentParameters>(doc.get()); }
   QtParameterTable *table() const { return dialog->parameterTable(); }
   // Searches the document's own list, not the dialog's rows, so it shows what was really written.
   // The result is null for an unknown name and otherwise points into the document.
   const ItemInfo *stored(const std::string &name) const {
      for (const ItemInfo *p : doc->get_textParams())
         if (p->name == name) return p;
      return nullptr;
   }
   // Presses Ok; answers the message it brought, empty when none.
   QString ok() {
      QString message;
      // Armed before the press, since a message box runs its own event loop inside press() and
      // only a timer can close it from there.
      closeMessage(&message);
      press(dialog->buttons(), QDialogButtonBox::Ok);
      // When no box came, the timer is still waiting with the address of the local message, so it
      // has to go before the return.
      stopPendingAnswers();
      return message;
   }
};

TEST_F(DocumentDialogTest, ShowsDeclaredParametersAndAddsTheMissingOnes) {
   open();
   // The document holds FILE and EXTRA, and MAIN uses FILE and OUT: the rows are FILE and the
   // added OUT, without EXTRA.
   ASSERT_EQ(dialog->parameterList().size(), 2u);
   EXPECT_EQ(dialog->parameterList()[0]->name, "FILE");
   EXPECT_EQ(dialog->parameterList()[1]->name, "OUT");
   // Only a parameter whose type is still open gets a type selector. FILE is a string, while OUT
   // starts as "any".
   EXPECT_EQ(table()->typeSelector(0), nullptr);
   EXPECT_EQ(editorOf<QLineEdit>(table(), 0)->text(), "frames.txt");
   ASSERT_NE(table()->typeSelector(1), nullptr);
   EXPECT_EQ(table()->typeSelector(1)->currentText(), "int");
   EXPECT_EQ(table()->valueEditor(1)->accessibleName(), "QLineEdit");
   EXPECT_EQ(dialog->categoryField()->text(), "Test:Old");
   EXPECT_EQ(dialog->commentsArea()->toPlainText(), "Old comments.");
   EXPECT_EQ(dialog->portField()->text(), "50000");
   EXPECT_EQ(dialog->portField()->maxLength(), 5);

   press(dialog->buttons(), QDialogButtonBox::Cancel);
   // Cancel does not take back the addition made on opening, and the document stays marked as
   // modified.
   ASSERT_NE(stored("OUT"), nullptr);
   // The "int" shown in the selector was only the dialog's proposal; the stored type is still
   // "any".
   EXPECT_EQ(*stored("OUT"), (ItemInfo{"OUT", "any", "", ""}));
   EXPECT_EQ(*stored("EXTRA"), (ItemInfo{"EXTRA", "int", "5", "not declared"}));
   EXPECT_TRUE(doc->isModified());
}

// Port 0 and the range 49152 to 65535 are accepted, tested at both edges: 49151 and 65536 are
// refused, as are a negative number, letters and an empty field.
TEST_F(DocumentDialogTest, PortRules) {
   const struct {
      const char *typed;
      bool accepted;
      int port;
   } cases[] = {{"0", true, 0},          {"49152", true, 49152}, {"65535", true, 65535}, {"49151", false, 50000},
                {"65536", false, 50000}, {"-1", false, 50000},   {"abc", false, 50000},  {"", false, 50000}};
   for (const auto &c : cases) {
      // Starting each case from 50000 lets a refused entry be told from an accepted one: the old
      // port must still be there.
      doc->setConnectionPort(50000);
      open();
      dialog->portField()->setText(c.typed);
      EXPECT_EQ(ok(), c.accepted ? "" : "-The port is invalid.") << c.typed;
      // A dialog that was never accepted also reports Rejected, so this shows that the refused Ok
      // did not accept it.
      EXPECT_EQ(dialog->result(), c.accepted ? QDialog::Accepted : QDialog::Rejected) << c.typed;
      EXPECT_EQ(doc->getConnectionPort(), c.port) << c.typed;
   }
   open();
   // The field's maximum length of 5 also cuts text set by code, so the last two digits are
   // dropped.
   dialog->portField()->setText("1234567");
   EXPECT_EQ(dialog->portField()->text(), "12345");
}

TEST_F(DocumentDialogTest, EveryChangeMarksTheDocumentModifiedAndNoneLeavesItClear) {
   // Adding OUT sets the modified flag by itself. One complete round gets that out of the way, so
   // that the cases below measure only their own change.
   open();  // adds OUT
   ok();
   doc->setModified(false);
   const struct {
      const char *what;
      std::function<void(QtDocumentParameters *)> change;
   } cases[] = {
       {"nothing", [](QtDocumentParameters *) {}},
       {"category", [](QtDocumentParameters *d) { QTest::keyClicks(d->categoryField(), ":New"); }},
       {"comments", [](QtDocumentParameters *d) { QTest::keyClicks(d->commentsArea(), "More. "); }},
       {"parameter", [](QtDocumentParameters *d) { editorOf<QLineEdit>(d->parameterTable(), 0)->setText("x.txt"); }},
       {"port", [](QtDocumentParameters *d) { d->portField()->setText("0"); }},
   };
   // The cases build on each other: each reopens the same document with the earlier changes in it,
   // and only the flag is cleared between them.
   for (const auto &c : cases) {
      open();
      c.change(dialog.get());
      EXPECT_EQ(ok(), "") << c.what;
      EXPECT_EQ(doc->isModified(), std::string(c.what) != "nothing") << c.what;
      doc->setModified(false);
   }
   // Typed text lands at the end of the category field but at the start of the comments area,
   // which gives "Test:Old" + ":New" and "More. " + "Old comments.".
   EXPECT_EQ(doc->getCategory(), "Test:Old:New");
   EXPECT_EQ(doc->getComments(), "More. Old comments.");
   EXPECT_EQ(stored("FILE")->value, "x.txt");
   EXPECT_EQ(doc->getConnectionPort(), 0);
}

// Ok writes the parameters and the category before it checks the port, so a refused port does not
// undo them.
TEST_F(DocumentDialogTest, ARefusedPortKeepsWhatWasWrittenBeforeIt) {
   open();
   editorOf<QLineEdit>(table(), 0)->setText("new.txt");
   QTest::keyClicks(dialog->categoryField(), ":X");
   dialog->portField()->setText("1");
   std::string valueWhenShown;
   // Reads the document while the box is still open, which closeMessage cannot do; this proves
   // that the writing came before the message.
   onNext<QMessageBox>([&](QMessageBox *box) {
      valueWhenShown = stored("FILE")->value + " " + doc->getCategory();
      box->accept();
   });
   press(dialog->buttons(), QDialogButtonBox::Ok);
   EXPECT_EQ(valueWhenShown, "new.txt Test:Old:X");
   EXPECT_EQ(doc->getConnectionPort(), 50000);
   // The refused dialog stays usable: correcting the port and pressing Ok again accepts it.
   dialog->portField()->setText("0");
   EXPECT_EQ(ok(), "");
   EXPECT_EQ(dialog->result(), QDialog::Accepted);
   EXPECT_EQ(stored("FILE")->value, "new.txt");
}

TEST_F(DocumentDialogTest, AnyParameterTakesTheShownTypeAndReopensAsIt) {
   open();
   // Row 1 is OUT. While its type is open the value is edited as plain text, even though the
   // selector shows "int".
   editorOf<QLineEdit>(table(), 1)->setText("30");
   EXPECT_EQ(ok(), "");
   EXPECT_EQ(*stored("OUT"), (ItemInfo{"OUT", "int", "30", ""}));
   // Ok stored the shown type, so the row now has a fixed type: no selector, and a spin box in
   // place of the text field.
   open();
   EXPECT_EQ(table()->typeSelector(1), nullptr);
   EXPECT_EQ(editorOf<QSpinBox>(table(), 1)->value(), 30);
   EXPECT_EQ(editorOf<QSpinBox>(table(), 1)->maximum(), 1000000);
}

TEST_F(DocumentDialogTest, WithoutMainOnlyThePortIsEdited) {
   // Replaced while no dialog is open, because an open one would keep a pointer to the deleted
   // document.
   doc = std::make_unique<UIDocument>("empty.n");
   open();
   EXPECT_EQ(dialog->parameterTable(), nullptr);
   // The one remaining group is the port's, so category, comments and parameters have no widgets
   // to read on Ok.
   EXPECT_EQ(dialog->findChildren<QGroupBox *>().size(), 1);
   dialog->portField()->setText("60000");
   EXPECT_EQ(ok(), "");
   EXPECT_EQ(doc->getConnectionPort(), 60000);
   EXPECT_TRUE(doc->isModified());
}

TEST(DocumentWindowDialogs, PropertiesButtonOpensTheDocumentDialog) {
   QtDocument window(nullptr, "Untitled");
   window.addNetwork("MAIN", UINetwork::plain);
   QPushButton *button = nullptr;
   for (QPushButton *b : window.findChildren<QPushButton *>())
      if (b->text() == "Document Properties") button = b;
   ASSERT_NE(button, nullptr);
   // The class name from the meta-object includes the namespace. openedBy also closes the dialog,
   // so the blocking click can return.
   EXPECT_EQ(openedBy([&] { button->click(); }), "NV::QtDocumentParameters");
   // This test has no fixture whose TearDown would clear the list of answering timers.
   stopPendingAnswers();
}

}  // namespace
