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
   EXPECT_EQ(runOutput(file.path()), "<int 49 >\n<int 1 >\n");

   UIDocument doc(file.path().toStdString());
   doc.load();
   {
      QtNodeParameters dialog(doc.getNetworkNamed("MAIN")->getNodeNamed("c"));
      editorOf<QLineEdit>(dialog.parameterTable(), 0)->setText("<int 7 >");
      press(dialog.buttons(), QDialogButtonBox::Ok);
   }
   {
      QtDocumentParameters dialog(&doc);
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
   EXPECT_EQ(runOutput(file.path()), "<int 19 >\n<int 7 >\n");
   qunsetenv("NORVANE_HELP_URL");
}

}  // namespace
