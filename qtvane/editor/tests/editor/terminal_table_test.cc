/*
 * Checks the input and output tables of the node parameters dialog against the terminals of the
 * node it shows. The fixture loads a document, takes the node "seq" from its MAIN network and
 * opens a dialog on it. Tests then either press the dialog's buttons and look at the node, or
 * change the node and look at the tables, so both directions are covered. Handlers for modal
 * dialogs must be queued with onNext or closeMessage before the click that opens them.
 */
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTextEdit>

#include "InputOutputModel.h"
#include "QtNodeParameters.h"
#include "dialog_fixture.h"

using namespace NV;
using namespace NV::test;

namespace {

struct TerminalTableTest : ::testing::Test {
   // Declaration order matters: seq is looked up in doc, and the dialog is built on seq.
   // Destruction runs in reverse, so the dialog goes before the document.
   std::unique_ptr<UIDocument> doc = loadDocument(fixtureDocument);
   UINode *seq = doc->getNetworkNamed("MAIN")->getNodeNamed("seq");
   std::unique_ptr<QtNodeParameters> dialog;

   void SetUp() override {
      // Set before the dialog is built, so a value from the surrounding environment does not reach
      // it.
      qputenv("NORVANE_HELP_URL", "");
      dialog = std::make_unique<QtNodeParameters>(seq);
   }
   void TearDown() override {
      // Pending answers are stopped first, so that none fires while the dialog is being destroyed.
      stopPendingAnswers();
      dialog.reset();
   }
   InputOutputModel *model(bool input) const { return dialog->terminalModel(input); }
   // Joins both columns of a row as "name|description"; a terminal without a description ends in
   // the bar, as in "B|".
   QStringList rows(bool input) const {
      QStringList names;
      for (int row = 0; row < model(input)->rowCount(); ++row)
         names << model(input)->index(row, 0).data().toString() + "|" + model(input)->index(row, 1).data().toString();
      return names;
   }
   // Matches the full button text. Callers use the result at once, so the text given must be
   // exactly that of the dialog.
   QPushButton *button(const QString &text) const {
      for (QPushButton *b : dialog->findChildren<QPushButton *>())
         if (b->text() == text) return b;
      ADD_FAILURE() << "no button " << text.toStdString();
      return nullptr;
   }
   // Select adds to the current selection, so several calls collect several rows. The Rows flag
   // extends the index to all its columns, which removal requires.
   void selectRow(bool input, int row) const {
      dialog->terminalView(input)->selectionModel()->select(model(input)->index(row, 0),
                                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
   }
};

TEST_F(TerminalTableTest, TablesListNamesAndDescriptions) {
   EXPECT_EQ(rows(true), (QStringList{"INPUT|The list."}));
   EXPECT_EQ(rows(false), (QStringList{"OUTPUT|The element of the frame.",
                                      "NOT_END|True while the frame count is below the list's length."}));
   // Added on the node itself, not through the dialog; the open model has to show it without being
   // told.
   seq->addTerminal("MORE", UINetTerminal::OUTPUT, "int", "one more");
   EXPECT_EQ(model(false)->rowCount(), 3);
   // Row headers count from 0, so the third row is headed 2.
   EXPECT_EQ(model(false)->headerData(2, Qt::Vertical).toInt(), 2);
   EXPECT_EQ(model(false)->headerData(0, Qt::Horizontal).toString(), "Name");
   EXPECT_EQ(model(false)->headerData(1, Qt::Horizontal).toString(), "Description");
   // There are two columns, so index 2 is invalid and carries no data.
   EXPECT_FALSE(model(false)->index(0, 2).data().isValid());
   // An edit is refused: the terminal keeps its name.
   EXPECT_FALSE(model(false)->setData(model(false)->index(0, 0), "RENAMED"));
   EXPECT_EQ(seq->getOutputs()[0]->getName(), "OUTPUT");
   EXPECT_EQ(dialog->terminalView(true)->columnWidth(0), 200);
}

TEST_F(TerminalTableTest, AddTerminalDialogGoesThroughTheEngine) {
   // Accepting the dialog untouched shows the defaults for name, type and description.
   onNext<AddTerminalDialog>([](AddTerminalDialog *ask) { ask->accept(); });
   button("Add Output")->click();
   EXPECT_EQ(rows(false).last(), "NEW_TERMINAL|No description available.");
   EXPECT_EQ(seq->getOutputNamed("NEW_TERMINAL")->getType(), "any");
   EXPECT_EQ(rows(true), (QStringList{"INPUT|The list."}));

   onNext<AddTerminalDialog>([](AddTerminalDialog *ask) {
      ask->findChild<QLineEdit *>("m_terminalNameLineEdit")->setText("GAIN");
      ask->findChild<QLineEdit *>("m_terminalTypeLineEdit")->setText("float");
      ask->findChild<QTextEdit *>("m_terminalDescriptionTextEdit")->setPlainText("How loud.");
      ask->accept();
   });
   button("Add Input")->click();
   ASSERT_NE(seq->getInputNamed("GAIN"), nullptr);
   EXPECT_EQ(seq->getInputNamed("GAIN")->getType(), "float");
   EXPECT_EQ(rows(true).last(), "GAIN|How loud.");

   // Cancelling adds nothing: the node keeps INPUT and GAIN.
   onNext<AddTerminalDialog>([](AddTerminalDialog *ask) { ask->reject(); });
   button("Add Input")->click();
   EXPECT_EQ(seq->getInputs().size(), 2u);

   // The engine refuses a repeated name, and says why.
   QString message;
   onNext<AddTerminalDialog>([](AddTerminalDialog *ask) {
      ask->findChild<QLineEdit *>("m_terminalNameLineEdit")->setText("GAIN");
      ask->accept();
   });
   // The refusal opens a message after the dialog closes, so both answers are queued before the
   // click.
   closeMessage(&message);
   button("Add Input")->click();
   EXPECT_EQ(seq->getInputs().size(), 2u);
   EXPECT_TRUE(message.contains("GAIN")) << message.toStdString();
}

TEST_F(TerminalTableTest, RemoveTakesWholeSelectedRowsEachOnce) {
   for (const char *name : {"A", "B", "C"}) seq->addTerminal(name, UINetTerminal::INPUT);
   ASSERT_EQ(model(true)->rowCount(), 4);  // INPUT, A, B, C

   // One cell is not a row.
   dialog->terminalView(true)->selectionModel()->select(model(true)->index(1, 0), QItemSelectionModel::Select);
   button("Remove Input(s)")->click();
   EXPECT_EQ(model(true)->rowCount(), 4);

   // Counts resets to show that several rows are removed as one change of the model.
   QSignalSpy resets(model(true), &QAbstractItemModel::modelReset);
   selectRow(true, 1);
   // Rows are selected out of order on purpose. Taking away 1, 3 and 0 from INPUT, A, B, C must
   // leave B, although each removal shifts the rows behind it.
   selectRow(true, 3);
   selectRow(true, 0);
   button("Remove Input(s)")->click();
   EXPECT_EQ(rows(true), (QStringList{"B|"}));
   EXPECT_EQ(resets.size(), 1);
   EXPECT_EQ(seq->getInputs().size(), 1u);
}

TEST_F(TerminalTableTest, RemoveRowsChecksTheRange) {
   seq->addTerminal("A", UINetTerminal::INPUT);
   // With two rows, a range starting at 1 and two long runs past the end and is refused whole, not
   // shortened. Row 2 is already beyond the last one.
   EXPECT_FALSE(model(true)->removeRows(1, 2));
   EXPECT_FALSE(model(true)->removeRows(-1, 1));
   EXPECT_FALSE(model(true)->removeRows(2, 1));
   EXPECT_EQ(model(true)->rowCount(), 2);
   EXPECT_TRUE(model(true)->removeRows(0, 2));
   EXPECT_EQ(model(true)->rowCount(), 0);
   EXPECT_TRUE(seq->getInputs().empty());
}

// A sub-network node's terminals are its network's terminals.
TEST_F(TerminalTableTest, SubNetworkNodeFollowsItsNetwork) {
   UINetwork *main = doc->getNetworkNamed("MAIN");
   UINetwork *sub = doc->getNetworkNamed("sub1");
   UINode *user = main->createNode("user", "sub1", 0, 0);
   // A second dialog, on a node whose type is the network "sub1"; the fixture's own dialog still
   // shows seq.
   QtNodeParameters subDialog(user);
   InputOutputModel *outputs = subDialog.terminalModel(false);
   EXPECT_EQ(outputs->rowCount(), 0);
   UINode *inner = sub->getNodeNamed("inner");
   // Constructing the terminal is enough to enter it in the network, and deleting it takes it out
   // again; the model must follow both.
   auto *terminal = new UINetTerminal(inner->getOutputNamed("OUTPUT"), UINetTerminal::OUTPUT, "SAVED");
   ASSERT_EQ(outputs->rowCount(), 1);
   EXPECT_EQ(outputs->index(0, 0).data().toString(), "SAVED");
   delete terminal;
   EXPECT_EQ(outputs->rowCount(), 0);
}

// A node removed while its dialog is open is forgotten, not touched again.
TEST_F(TerminalTableTest, ModelForgetsADestroyedNode) {
   // From here on seq must not be used; the model answers as if it had no terminals.
   doc->getNetworkNamed("MAIN")->removeNode(seq, true);
   EXPECT_EQ(model(true)->rowCount(), 0);
   EXPECT_FALSE(model(true)->removeRows(0, 1));
   // Destroying the dialog must not reach the removed node either. TearDown then resets an empty
   // pointer, which does nothing.
   dialog.reset();
}

}  // namespace
