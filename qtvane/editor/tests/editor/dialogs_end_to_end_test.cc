/*
 * Edits documents through the node and document dialogs, saves them, and checks both the reopened
 * document and the saved file. The first test also runs the file before and after, to show that
 * the new values reach the running network. Dialogs change the document in memory only, so save()
 * must come before the file is run, read or opened again.
 */
#include <QGridLayout>

#include "harness.h"
#include "QtDocumentParameters.h"
#include "QtNodeParameters.h"
#include "dialog_fixture.h"

using namespace NV;
using namespace NV::test;

namespace {

// MAIN runs an iterator that counts up to the document's LIMIT and gives a
// constant beside it.
const char countingDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1" connectionPort="0">
  <Parameter name="LIMIT" type="int" value="50" />
  <Network name="MAIN" type="plain">
    <Node name="loop" type="counting"><Parameter name="LIMIT" type="subnet_param" value="LIMIT" /></Node>
    <Node name="c" type="Constant"><Parameter name="VALUE" type="object" value="&lt;int 1 &gt;" /></Node>
    <NetTerminal kind="output" node="loop" terminal="LAST" name="LAST" />
    <NetTerminal kind="output" node="c" terminal="VALUE" name="C" />
  </Network>
  <Network name="counting" type="iterator">
    <Node name="count" type="TestCount" />
    <Node name="below" type="TestBelow"><Parameter name="LIMIT" type="subnet_param" value="LIMIT" /></Node>
    <Link id="1" from="count" output="OUTPUT" to="below" input="INPUT" />
    <NetTerminal kind="output" node="count" terminal="OUTPUT" name="LAST" />
    <NetTerminal kind="condition" node="below" terminal="OUTPUT" name="GO" />
  </Network>
</Document>
)";

// Runs the document in a separate process and returns what it printed. A failed run is recorded as
// a test failure, but the output is still returned, so the caller's comparison shows it as well.
std::string runOutput(const QString &path) {
   Runner runner({path});
   EXPECT_TRUE(runner.finish());
   EXPECT_EQ(runner.process.exitCode(), 0) << runner.err();
   return runner.out();
}

// A document edited through the dialogs, saved and opened again, runs with
// the new values.
TEST(DialogsEndToEnd, EditedDocumentRunsWithTheNewValues) {
   qputenv("NORVANE_HELP_URL", "");
   DocumentFile file(countingDocument);
   // The iterator goes on while its count is below LIMIT, so with 50 the last value is 49. The
   // constant follows on its own line.
   EXPECT_EQ(runOutput(file.path()), "<int 49 >\n<int 1 >\n");

   UIDocument doc(file.path().toStdString());
   doc.load();
   {
      // Each dialog lives in a block of its own, so it is gone before the next one opens and
      // before the document is saved.
      QtNodeParameters dialog(doc.getNetworkNamed("MAIN")->getNodeNamed("c"));
      editorOf<QLineEdit>(dialog.parameterTable(), 0)->setText("<int 7 >");
      press(dialog.buttons(), QDialogButtonBox::Ok);
   }
   {
      QtDocumentParameters dialog(&doc);
      // LIMIT is the document's only parameter and therefore sits in row 0.
      editorOf<QSpinBox>(dialog.parameterTable(), 0)->setValue(20);
      dialog.portField()->setText("0");
      press(dialog.buttons(), QDialogButtonBox::Ok);
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
   }
   ASSERT_TRUE(doc.isModified());
   doc.save();

   UIDocument reopened(file.path().toStdString());
   reopened.load();
   EXPECT_EQ(reopened.getNetworkNamed("MAIN")->getNodeNamed("c")->getParameters()->getParamNamed("VALUE")->value,
             "<int 7 >");
   ASSERT_EQ(reopened.get_textParams().size(), 1u);
   EXPECT_EQ(*reopened.get_textParams()[0], (ItemInfo{"LIMIT", "int", "20", ""}));
   // With LIMIT at 20 the last count is 19, by the same rule as 49 for 50.
   EXPECT_EQ(runOutput(file.path()), "<int 19 >\n<int 7 >\n");
   qunsetenv("NORVANE_HELP_URL");
}

// The node's GAIN is its own; the document's RATE reaches it as ANY, and
// SCALE, stored in a form the editor would not write, as SUB.
const char floatDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1" connectionPort="0">
  <Parameter name="RATE" type="float" value="0.5" />
  <Parameter name="SCALE" type="float" value="2.50" />
  <Network name="MAIN" type="plain">
    <Node name="p" type="Params" x="0" y="0">
      <Parameter name="GAIN" type="float" value="0.001" />
      <Parameter name="ANY" type="subnet_param" value="RATE" />
      <Parameter name="SUB" type="subnet_param" value="SCALE" />
    </Node>
  </Network>
</Document>
)";

// Selecting everything first makes the keys replace the old text. Key events also pass through the
// field's own input check, which setValue() would bypass.
void typeInto(QDoubleSpinBox *field, const char *text) {
   field->selectAll();
   QTest::keyClicks(field, text);
}

// Finds the field by parameter name, relying on the list and the table having the same order. An
// unknown name records a failure and returns null.
QDoubleSpinBox *documentField(QtDocumentParameters &dialog, const std::string &name) {
   const std::vector<ItemInfo *> &list = dialog.parameterList();
   for (std::size_t row = 0; row < list.size(); ++row)
      if (list[row]->name == name) return editorOf<QDoubleSpinBox>(dialog.parameterTable(), static_cast<int>(row));
   ADD_FAILURE() << name;
   return nullptr;
}

// Floats typed into both dialogs are saved as typed, to float precision, and
// shown so when the document is opened again; an untouched float keeps its
// stored text.
TEST(DialogsEndToEnd, TypedFloatsAreSavedAndShownAsTyped) {
   qputenv("NORVANE_HELP_URL", "");
   DialogTypes types;
   DocumentFile file(floatDocument);
   const struct {
      const char *typed;
      // The text expected in the file and in the reopened dialogs. Nine typed decimals,
      // 0.123456789, shorten to 0.12345679 because that is enough to identify the float, and 1e-5
      // gets a two-digit exponent. In -0.1x5 the field refuses the x, which leaves -0.15.
      const char *stored;
   } cases[] = {
       {"0.125", "0.125"},       {"0.001", "0.001"},          {"1e-5", "1e-05"},
       {"123456.7", "123456.7"}, {"0.123456789", "0.12345679"}, {"-0.1x5", "-0.15"},  // no letters in a number
   };
   for (const auto &c : cases) {
      {
         // The cases share one file, so each starts from the values that the previous one saved.
         // The document is declared before its dialogs and so outlives them when the block ends.
         UIDocument doc(file.path().toStdString());
         doc.load();
         QtNodeParameters nodeDialog(doc.getNetworkNamed("MAIN")->getNodeNamed("p"));
         typeInto(editorOf<QDoubleSpinBox>(nodeDialog.parameterTable(), GAIN), c.typed);
         press(nodeDialog.buttons(), QDialogButtonBox::Ok);
         QtDocumentParameters documentDialog(&doc);
         typeInto(documentField(documentDialog, "RATE"), c.typed);
         press(documentDialog.buttons(), QDialogButtonBox::Ok);
         ASSERT_EQ(documentDialog.result(), QDialog::Accepted) << c.typed;
         doc.save();
      }
      const std::string saved = fileText(file.path().toStdString());
      for (const std::string name : {"GAIN", "RATE"})
         EXPECT_NE(saved.find("name=\"" + name + "\" type=\"float\" value=\"" + c.stored + "\""), std::string::npos)
             << c.typed << "\n" << saved;
      // Pressing OK in the document dialog must not rewrite SCALE, which nobody edited: its text
      // stays 2.50.
      EXPECT_NE(saved.find(R"(name="SCALE" type="float" value="2.50")"), std::string::npos) << saved;

      UIDocument reopened(file.path().toStdString());
      reopened.load();
      QtNodeParameters nodeDialog(reopened.getNetworkNamed("MAIN")->getNodeNamed("p"));
      EXPECT_EQ(editorOf<QDoubleSpinBox>(nodeDialog.parameterTable(), GAIN)->text(), c.stored);
      QtDocumentParameters documentDialog(&reopened);
      EXPECT_EQ(documentField(documentDialog, "RATE")->text(), c.stored);
      // The field shows 2.5 while the file keeps 2.50, so the stored text cannot simply be taken
      // from what the field displays.
      EXPECT_EQ(documentField(documentDialog, "SCALE")->text(), "2.5");
   }
   qunsetenv("NORVANE_HELP_URL");
}

}  // namespace
