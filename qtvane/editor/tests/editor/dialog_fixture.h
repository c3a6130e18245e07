/*
 * Supplies what the dialog tests share: a node type whose parameters cover the different kinds, a
 * document with one node of that type, and helpers that press dialog buttons and fetch typed value
 * editors. A DialogTypes object has to be alive while such a document is in use, since it writes
 * the type description to a temporary folder and has it scanned.
 */
#ifndef QTVANE_DIALOG_FIXTURE_H
#define QTVANE_DIALOG_FIXTURE_H

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <fstream>

#include "QtParameterTable.h"
#include "UINodeRepository.h"
#include "editor_fixture.h"

namespace NV::test {

// A node type with a parameter of every kind, and a document using it.
inline const char dialogDescriptor[] = R"(<Toolbox>
  <NodeType name="Params" category="Test:Dialogs" icon="">
    <Description>Takes one parameter of every kind.</Description>
    <Input name="IN" type="any" description="What comes in."/>
    <Output name="OUT" type="any" description="What goes out."/>
    <Parameter name="TEXT" type="string" value="hello" description="A text."/>
    <Parameter name="MODE" type="string" value="a;b;" description="A choice."/>
    <Parameter name="FLAG" type="bool" value="true" description="A flag."/>
    <Parameter name="COUNT" type="int" value="3" description="A count."/>
    <Parameter name="GAIN" type="float" value="0.25" description="A factor."/>
    <Parameter name="ANY" type="any" value="" description="Anything."/>
    <Parameter name="SUB" type="subnet_param" value="" description="From the user."/>
    <Parameter name="OBJ" type="object" value="&lt;int 1 &gt;" description="An object."/>
  </NodeType>
</Toolbox>
)";

// Table rows of the parameters, in the order in which dialogDescriptor declares them. A parameter
// added or moved there has to be added or moved here too.
enum ParamRow { TEXT, MODE, FLAG, COUNT, GAIN, ANY, SUB, OBJ };

// The values differ from the defaults in the descriptor, so a test can tell a stored value from a
// default. OBJ is left out and has no stored value.
inline const char dialogDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1">
  <Network name="MAIN" type="plain">
    <Node name="p" type="Params" x="0" y="0">
      <Parameter name="TEXT" type="string" value="abc" />
      <Parameter name="MODE" type="string" value="b" />
      <Parameter name="FLAG" type="bool" value="false" />
      <Parameter name="COUNT" type="int" value="20000000" />
      <Parameter name="GAIN" type="float" value="0.001" />
      <Parameter name="ANY" type="any" value="abc" />
      <Parameter name="SUB" type="subnet_param" value="X" />
    </Node>
  </Network>
</Document>
)";

// Scans the dialog's node type for the length of a test.
struct DialogTypes {
   QTemporaryDir folder;
   DialogTypes() {
      // The stream is a temporary that closes at the end of this statement, so the file is
      // complete before Scan() reads it.
      std::ofstream(folder.filePath("dialog.nodes.xml").toStdString()) << dialogDescriptor;
      UINodeRepository::Scan({folder.path().toStdString()});
   }
   // Runs before the folder member is destroyed, so the scan with no folders comes first and the
   // files are deleted after it.
   ~DialogTypes() { UINodeRepository::Scan(std::vector<std::string>{}); }
};

// Must return void for ASSERT_NE to compile. On failure it leaves this function only, and the
// calling test goes on.
inline void press(QDialogButtonBox *box, QDialogButtonBox::StandardButton which) {
   QAbstractButton *button = box->button(which);
   ASSERT_NE(button, nullptr);
   button->click();
}

template <class W>
W *editorOf(QtParameterTable *table, int row) {
   // An editor of another class records a failure that names the real class, and the caller gets
   // null. The row must have an editor, because the message reads its class name.
   W *editor = qobject_cast<W *>(table->valueEditor(row));
   EXPECT_NE(editor, nullptr) << "row " << row << " is " << table->valueEditor(row)->metaObject()->className();
   return editor;
}

// The type, value pairs of a parameter list.
inline std::vector<std::pair<std::string, std::string>> typesAndValues(const std::vector<ItemInfo *> &list) {
   // Holds copies of the strings, so the result stays valid after the items are gone.
   std::vector<std::pair<std::string, std::string>> pairs;
   for (const ItemInfo *item : list) pairs.emplace_back(item->type, item->value);
   return pairs;
}

}  // namespace NV::test

#endif
