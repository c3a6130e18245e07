/*
 * Tests the node properties dialog on a node of a loaded document: how parameter rows are
 * displayed, which edits reach the node, and what the info and help tabs say. The main fixture
 * attaches an observer to the node and builds the dialog; tests then drive the editors, press a
 * dialog button and compare the node's stored type and value pairs with the expected ones.
 * Parameter edits stay in the dialog until Apply or Ok, so both sides are checked. Help pages come
 * from an HTTP server inside the test process, and a second fixture works from the canvas.
 */
#include <QLabel>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBrowser>
#include <QTableView>
#include <QTextEdit>

#include "InputOutputModel.h"
#include "QtHelpBrowser.h"
#include "QtNodeParameters.h"
#include "dialog_fixture.h"

using namespace NV;
using namespace NV::test;

namespace {

// Counts what reaches the node through updateNetParams.
struct ParameterWatch : UINode::UINodeObserverIF {
   UINode *node;
   int updates = 0;
   explicit ParameterWatch(UINode *node) : node(node) { node->registerEvents(this); }
   ~ParameterWatch() override { node->unregisterEvents(this); }
   void notifyParametersChanged(const UINode *, const UINodeParameters *) override { ++updates; }
};

// Declaration order matters: members are destroyed in reverse, so the watch unregisters from the
// node while the document is still alive.
struct NodeDialogTest : ::testing::Test {
   DialogTypes types;
   std::unique_ptr<UIDocument> doc = loadDocument(dialogDocument);
   UINode *node = doc->getNetworkNamed("MAIN")->getNodeNamed("p");
   ParameterWatch watch{node};
   std::unique_ptr<QtNodeParameters> dialog;

   // The help address must be in the environment before the dialog is built, because the dialog
   // starts loading its help page without being asked.
   void SetUp() override {
      qputenv("NORVANE_HELP_URL", "");
      dialog = std::make_unique<QtNodeParameters>(node);
   }
   void TearDown() override {
      stopPendingAnswers();
      dialog.reset();
      qunsetenv("NORVANE_HELP_URL");
   }
   QtParameterTable *table() const { return dialog->parameterTable(); }
   // Looked up through the node on every call and returned by reference, so a test can also use it
   // to change the stored parameters without going through the dialog.
   std::vector<ItemInfo *> &current() const { return node->getParameters()->get_textParams(); }
   std::string value(ParamRow row) const { return current()[row]->value; }
   std::string type(ParamRow row) const { return current()[row]->type; }
   bool applyEnabled() const { return dialog->buttons()->button(QDialogButtonBox::Apply)->isEnabled(); }
   // Describes the type column: "selector int" for a row whose type can be changed, "label int"
   // for a fixed one. Table row 0 sits in grid row 1, hence the offset. The casts are unchecked
   // and rely on a grid layout with a QLabel in column 1 wherever there is no selector.
   QString typeCell(int row) const {
      if (QComboBox *selector = table()->typeSelector(row)) return "selector " + selector->currentText();
      auto *grid = static_cast<QGridLayout *>(table()->layout());
      return "label " + static_cast<QLabel *>(grid->itemAtPosition(row + 1, 1)->widget())->text();
   }
};

TEST_F(NodeDialogTest, EachTypeGetsItsEditorAndShowsTheStoredValue) {
   const struct {
      ParamRow row;
      const char *typeCell;
      const char *editor;
      QString shown;
   } cases[] = {
       {TEXT, "label string", "QLineEdit", "abc"},
       {MODE, "label string", "QComboBox", "b"},
       {FLAG, "label bool", "QComboBox", "false"},
       {COUNT, "label int", "QSpinBox", "10000000"},  // limited by the spin box, not stored
       {GAIN, "label float", "QDoubleSpinBox", "0.001"},
       {ANY, "selector int", "QLineEdit", "abc"},
       {SUB, "selector subnet_param", "QLineEdit", "X"},
       {OBJ, "label object", "QLineEdit", ""},  // not given: the node applies its default
   };
   ASSERT_EQ(table()->rowCount(), 8);
   for (const auto &c : cases) {
      QWidget *editor = table()->valueEditor(c.row);
      EXPECT_EQ(typeCell(c.row), c.typeCell) << c.row;
      EXPECT_EQ(editor->accessibleName(), c.editor) << c.row;
      QString shown;
      // The three casts exclude each other, so one of them fills the text. QAbstractSpinBox covers
      // both the integer and the float box.
      if (auto *line = qobject_cast<QLineEdit *>(editor)) shown = line->text();
      if (auto *box = qobject_cast<QComboBox *>(editor)) shown = box->currentText();
      if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor)) shown = spin->text();
      EXPECT_EQ(shown, c.shown) << c.row;
   }
   EXPECT_EQ(editorOf<QComboBox>(table(), MODE)->count(), 3);
   EXPECT_EQ(editorOf<QComboBox>(table(), MODE)->itemText(2), "");
   EXPECT_EQ(table()->typeSelector(ANY)->accessibleName(), QString::number(ANY));
   // Filling the editors must not count as an edit, even for COUNT, where the box displays a
   // limited number that differs from the stored one.
   EXPECT_FALSE(applyEnabled());
   QStringList tabs;
   for (int i = 0; i < dialog->tabs()->count(); ++i) tabs << dialog->tabs()->tabText(i);
   // The order is relied on elsewhere: other tests fetch the help tab as widget 3 and the info tab
   // as widget 4.
   EXPECT_EQ(tabs, (QStringList{"Parameters", "Comments", "Inputs/Outputs", "Community Wiki", "Node Info"}));
}

// Only the edited row is written back; what the editors cannot show exactly
// keeps its stored text.
TEST_F(NodeDialogTest, ApplyWritesOnlyTheEditedRows) {
   // Snapshot of all rows; each case changes one entry in a copy of it, so a write to any other
   // row fails the comparison.
   const auto before = typesAndValues(current());
   const struct {
      const char *what;
      std::function<void(QtParameterTable *)> edit;
      ParamRow row;
      const char *type;
      const char *value;
   } cases[] = {
       {"text", [](QtParameterTable *t) { editorOf<QLineEdit>(t, TEXT)->setText("new text"); }, TEXT, "string",
        "new text"},
       {"choice", [](QtParameterTable *t) { editorOf<QComboBox>(t, MODE)->setCurrentIndex(0); }, MODE, "string", "a"},
       {"flag", [](QtParameterTable *t) { editorOf<QComboBox>(t, FLAG)->setCurrentIndex(0); }, FLAG, "bool", "true"},
       {"int", [](QtParameterTable *t) { editorOf<QSpinBox>(t, COUNT)->setValue(-12); }, COUNT, "int", "-12"},
       {"float", [](QtParameterTable *t) { editorOf<QDoubleSpinBox>(t, GAIN)->setValue(0.5); }, GAIN, "float", "0.5"},
       {"any takes the shown type", [](QtParameterTable *t) { editorOf<QLineEdit>(t, ANY)->setText("7"); }, ANY, "int",
        "7"},
       {"type only", [](QtParameterTable *t) { t->typeSelector(SUB)->setCurrentText("float"); }, SUB, "float", "X"},
   };
   for (const auto &c : cases) {
      // A fresh dialog reads the pair restored by the previous case and starts with nothing
      // pending.
      dialog = std::make_unique<QtNodeParameters>(node);
      // The count runs on across the cases, so each one compares with its own starting value.
      const int updates = watch.updates;
      c.edit(table());
      EXPECT_TRUE(applyEnabled()) << c.what;
      press(dialog->buttons(), QDialogButtonBox::Apply);
      EXPECT_FALSE(applyEnabled()) << c.what;
      EXPECT_EQ(watch.updates, updates + 1) << c.what;
      auto expected = before;
      // For "int" just the COUNT entry becomes {"int", "-12"}. For "type only" SUB becomes
      // {"float", "X"}: the new type is stored, while the value keeps its text because nobody
      // edited it, although a float field cannot show "X".
      expected[c.row] = {c.type, c.value};
      EXPECT_EQ(typesAndValues(current()), expected) << c.what;
      // Put the stored pair back for the next case.
      *current()[c.row] = ItemInfo{current()[c.row]->name, before[c.row].first, before[c.row].second,
                                   current()[c.row]->description};
   }
}

TEST_F(NodeDialogTest, OkWritesOnlyPendingChangesAndCancelNothing) {
   // Clears the flag first, so that a modified document afterwards can only come from the dialog.
   doc->setModified(false);
   press(dialog->buttons(), QDialogButtonBox::Ok);
   EXPECT_EQ(watch.updates, 0);
   EXPECT_FALSE(doc->isModified());
   EXPECT_EQ(dialog->result(), QDialog::Accepted);

   dialog = std::make_unique<QtNodeParameters>(node);
   editorOf<QLineEdit>(table(), TEXT)->setText("typed");
   press(dialog->buttons(), QDialogButtonBox::Cancel);
   EXPECT_EQ(value(TEXT), "abc");
   EXPECT_EQ(dialog->result(), QDialog::Rejected);
   EXPECT_EQ(watch.updates, 0);

   dialog = std::make_unique<QtNodeParameters>(node);
   editorOf<QLineEdit>(table(), TEXT)->setText("typed");
   press(dialog->buttons(), QDialogButtonBox::Apply);
   // Apply has already written the edit, so Ok finds nothing pending and the count stays at 1
   // instead of reaching 2.
   press(dialog->buttons(), QDialogButtonBox::Ok);
   EXPECT_EQ(value(TEXT), "typed");
   EXPECT_EQ(watch.updates, 1);
   EXPECT_TRUE(doc->isModified());
}

// ANY and SUB have type selectors, so changing the type of ANY builds both rows again from the
// node. The unsaved "lost" in SUB falls back to the stored "X", while TEXT has a fixed type, is
// left alone and keeps its typed text.
TEST_F(NodeDialogTest, ChangingATypeRebuildsTheSelectorRowsOnly) {
   editorOf<QLineEdit>(table(), SUB)->setText("lost");
   editorOf<QLineEdit>(table(), TEXT)->setText("kept");
   table()->typeSelector(ANY)->setCurrentText("float");
   EXPECT_EQ(table()->valueEditor(ANY)->accessibleName(), "QDoubleSpinBox");
   EXPECT_EQ(editorOf<QLineEdit>(table(), SUB)->text(), "X");
   EXPECT_EQ(editorOf<QLineEdit>(table(), TEXT)->text(), "kept");
   press(dialog->buttons(), QDialogButtonBox::Ok);
   // The type changed but the value was not edited, so "abc" survives even though the new float
   // field cannot display it.
   EXPECT_EQ(typesAndValues(current())[ANY], std::make_pair(std::string("float"), std::string("abc")));
   EXPECT_EQ(value(SUB), "X");
   EXPECT_EQ(value(TEXT), "kept");
}

// When typing ends, a float beyond the field's range is limited to it and an
// unfinished number gives way to the last one typed.
TEST_F(NodeDialogTest, AFinishedFloatFieldHoldsANumberInRange) {
   const struct {
      const char *typed;
      const char *stored;
   } cases[] = {{"2e6", "1000000"}, {"-3000000", "-1000000"}, {"0.5e", "0.5"}, {"7e-", "7"}};
   for (const auto &c : cases) {
      dialog = std::make_unique<QtNodeParameters>(node);
      auto *field = editorOf<QDoubleSpinBox>(table(), GAIN);
      // Selecting the old text makes the first key replace it; otherwise the keys would be added
      // to the stored number.
      field->selectAll();
      QTest::keyClicks(field, c.typed);
      // Ends the typing as leaving the field would. "2e6" is 2000000 and is cut to 1000000, and
      // "0.5e" falls back to 0.5, the last complete number.
      field->interpretText();
      EXPECT_EQ(field->text(), c.stored) << c.typed;
      press(dialog->buttons(), QDialogButtonBox::Ok);
      EXPECT_EQ(value(GAIN), c.stored) << c.typed;
   }
}

TEST_F(NodeDialogTest, RestoreDefaultsShowsThemAndApplyStoresThemExactly) {
   press(dialog->buttons(), QDialogButtonBox::RestoreDefaults);
   EXPECT_EQ(editorOf<QLineEdit>(table(), TEXT)->text(), "hello");
   EXPECT_EQ(editorOf<QComboBox>(table(), MODE)->currentIndex(), 0);
   EXPECT_EQ(table()->typeSelector(SUB)->currentText(), "subnet_param");
   EXPECT_EQ(table()->typeSelector(ANY)->currentText(), "int");
   // The defaults are in the editors only; the node still holds its old value until Apply.
   EXPECT_EQ(value(TEXT), "abc");
   EXPECT_TRUE(applyEnabled());

   const auto stored = typesAndValues(current());
   press(dialog->buttons(), QDialogButtonBox::Cancel);
   EXPECT_EQ(typesAndValues(current()), stored);
   EXPECT_EQ(watch.updates, 0);

   dialog = std::make_unique<QtNodeParameters>(node);
   press(dialog->buttons(), QDialogButtonBox::RestoreDefaults);
   press(dialog->buttons(), QDialogButtonBox::Apply);
   // Listed in row order. ANY gets the type "any" although its selector shows "int": restoring
   // stores the default pair itself, whereas editing that row by hand stores the type shown.
   const std::vector<std::pair<std::string, std::string>> restored = {
       {"string", "hello"}, {"string", "a"}, {"bool", "true"}, {"int", "3"},
       {"float", "0.25"},   {"any", ""},     {"subnet_param", ""}, {"object", "<int 1 >"}};
   EXPECT_EQ(typesAndValues(current()), restored);
}

TEST_F(NodeDialogTest, AnUnmatchedChoiceKeepsItsStoredValue) {
   current()[MODE]->value = "zzz";
   current()[FLAG]->value = "maybe";
   // The fixture's dialog was built before the two values were changed, so a new one is needed to
   // read them.
   dialog = std::make_unique<QtNodeParameters>(node);
   // Index -1 means no entry is selected. The box must not settle on its first entry, and since
   // the row counts as unedited, Ok leaves the stored text alone.
   EXPECT_EQ(editorOf<QComboBox>(table(), MODE)->currentIndex(), -1);
   EXPECT_EQ(editorOf<QComboBox>(table(), FLAG)->currentIndex(), -1);
   editorOf<QLineEdit>(table(), TEXT)->setText("other");
   press(dialog->buttons(), QDialogButtonBox::Ok);
   EXPECT_EQ(value(MODE), "zzz");
   EXPECT_EQ(value(FLAG), "maybe");
   EXPECT_EQ(value(TEXT), "other");
}

TEST_F(NodeDialogTest, NodeInfoShowsTheRepositoryRecord) {
   auto *info = qobject_cast<QTextEdit *>(dialog->tabs()->widget(4));
   ASSERT_NE(info, nullptr);
   EXPECT_TRUE(info->isReadOnly());
   const QString text = info->toPlainText();
   EXPECT_TRUE(text.startsWith("INPUTS: \n  name:  IN\n  type:  any\n")) << text.toStdString();
   EXPECT_TRUE(text.contains("CATEGORY: Test:Dialogs\n")) << text.toStdString();
   // The value listed here is the default, 0.25, not the 0.001 stored in this node.
   EXPECT_TRUE(text.contains("  name:  GAIN\n  type:  float\n  value: 0.25\n  desc:  A factor.\n"));

   // A node type without a record must still open a dialog; its info tab just stays blank.
   UINode *unknown = doc->getNetworkNamed("MAIN")->createNode("u", "Unknown", 0, 0);
   QtNodeParameters other(unknown);
   EXPECT_EQ(qobject_cast<QTextEdit *>(other.tabs()->widget(4))->toPlainText(), "");
}

// A help server on loopback answering every request with one page.
struct HelpServer {
   QTcpServer server;
   // Collects the bytes of all connections, so a check on its start concerns the first request.
   QByteArray request;
   // Listens on a free port picked by the system. The server shares the thread with the browser,
   // so it answers only while an event loop runs, for instance inside a spy's wait.
   explicit HelpServer(QByteArray reply) {
      EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
      QObject::connect(&server, &QTcpServer::newConnection, [this, reply] {
         QTcpSocket *socket = server.nextPendingConnection();
         QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, reply] {
            request += socket->readAll();
            // A request may arrive in pieces; the blank line marks the end of its headers, and
            // replying earlier could cut it short.
            if (!request.contains("\r\n\r\n")) return;
            socket->write(reply);
            // Closes only after the pending reply has been written.
            socket->disconnectFromHost();
         });
      });
   }
   // Ends in an open query, to which the browser appends the node type: "Params" gives
   // /wiki?page=Params.
   QString base() const { return QString("http://127.0.0.1:%1/wiki?page=").arg(server.serverPort()); }
};

QByteArray httpReply(const QByteArray &status, const QByteArray &body) {
   return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

QString helpText(const QString &base, const std::string &type) {
   QtHelpBrowser browser;
   QSignalSpy shown(&browser, &QtHelpBrowser::pageShown);
   browser.showPage(base, type);
   // The signal may already have come during showPage; waiting then would sit out the full ten
   // seconds for a second one. On a timeout the text is returned as it is and the caller's
   // comparison fails.
   if (shown.isEmpty()) shown.wait(10000);
   return browser.toPlainText();
}

TEST_F(NodeDialogTest, HelpTabShowsThePageOrSaysWhyNot) {
   // Keeps a proxy configured on the machine from intercepting the loopback requests.
   QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
   auto *help = qobject_cast<QTextBrowser *>(dialog->tabs()->widget(3));
   ASSERT_NE(help, nullptr);
   EXPECT_TRUE(help->toPlainText().startsWith("No help server is configured")) << help->toPlainText().toStdString();

   HelpServer wiki(httpReply("200 OK", "<html><body><h1>Params</h1><p>Takes one parameter.</p></body></html>"));
   EXPECT_EQ(helpText(wiki.base(), "Params"), "Params\nTakes one parameter.");
   EXPECT_TRUE(wiki.request.startsWith("GET /wiki?page=Params HTTP/1.1\r\n")) << wiki.request.toStdString();

   HelpServer missing(httpReply("404 Not Found", "<html><body>gone</body></html>"));
   EXPECT_TRUE(helpText(missing.base(), "Params").startsWith("The help page " + missing.base() + "Params could not be loaded"));

   // Borrows a free port and closes it again, so that a connection to it is refused. The port has
   // to be read before closing.
   QTcpServer closed;
   ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
   const QString refused = QString("http://127.0.0.1:%1/?").arg(closed.serverPort());
   closed.close();
   EXPECT_TRUE(helpText(refused, "Params").contains("could not be loaded"));
   EXPECT_TRUE(helpText("ftp://127.0.0.1/?", "Params").contains("not an HTTP address"));

   qputenv("NORVANE_HELP_URL", wiki.base().toUtf8());
   QtNodeParameters fetched(node);
   // Attaching the spy after construction is early enough, since the reply can arrive only once
   // the event loop runs in wait.
   QSignalSpy shown(fetched.helpBrowser(), &QtHelpBrowser::pageShown);
   ASSERT_TRUE(shown.wait(10000));
   EXPECT_TRUE(fetched.helpBrowser()->toPlainText().startsWith("Params"));
}

}  // namespace

namespace {

struct NodeItemDialogTest : ViewFixture {
   void SetUp() override {
      qputenv("NORVANE_HELP_URL", "");
      open();
   }
};

// The node's double-click and "Edit properties" open the properties dialog.
TEST_F(NodeItemDialogTest, NodeItemOpensThePropertiesDialog) {
   const QPointF at = centre(item("seq")->getIcon());
   EXPECT_EQ(openedBy([&] { mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton); }),
             "NV::QtNodeParameters");
   // The menu choice is set up before the right-click that opens the menu.
   chooseFromMenu({"Edit properties"});
   EXPECT_EQ(openedBy([&] { contextMenu(at); }), "NV::QtNodeParameters");
}

// Removing a linked terminal in the dialog takes its link off the canvas.
TEST_F(NodeItemDialogTest, RemovedTerminalTakesItsLinkOffTheCanvas) {
   ASSERT_EQ(itemsOf<QtLink>(), 1);
   QtNodeParameters dialog(node("save"));
   dialog.terminalView(true)->selectRow(0);
   // Acts on the row selected above and takes effect at once: unlike parameter edits, no Apply or
   // Ok follows. The node, the canvas and the dialog's own model must then agree.
   dialog.inputRemoveButtonClicked();
   EXPECT_EQ(node("save")->getInputs().size(), 0u);
   EXPECT_EQ(itemsOf<QtLink>(), 0);
   EXPECT_EQ(dialog.terminalModel(true)->rowCount(), 0);
}

}  // namespace
