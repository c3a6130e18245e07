/*
 * Lays a node's parameters, terminals, help page and type record out as tabs above a row of
 * buttons. Parameter edits stay in the table until Apply or Ok runs validParameters, which writes
 * them back and has the node's parameters updated; Cancel and Restore Defaults only reload the
 * table. The terminal buttons take another path: they act when clicked and have no part in Apply
 * or Cancel. The enabled state of Apply doubles as the flag for unwritten edits, and Ok reads it
 * to decide whether to write.
 */
#include "QtNodeParameters.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <iostream>
#include <sstream>

#include "EditorMessages.h"
#include "InputOutputModel.h"
#include "ParameterValues.h"
#include "QtHelpBrowser.h"
#include "QtParameterTable.h"
#include "UINodeRepository.h"

namespace NV {

// A null node is accepted: parameters is then null too, the type is empty and the table stays
// without rows. The handlers that use node or parameters test them for that reason.
QtNodeParameters::QtNodeParameters(UINode *node)
    : node(node), parameters(node ? node->getParameters() : nullptr) {
   layout = new QVBoxLayout;
   tabWidget = new QTabWidget(this);
   tabWidget->addTab(buildParametersTable(), tr("Parameters"));
   tabWidget->addTab(new QTextEdit(this), tr("Comments"));
   tabWidget->addTab(buildTerminalTables(), tr("Inputs/Outputs"));

   const std::string type = node ? node->getType() : std::string();
   help = new QtHelpBrowser(this);
   help->showPage(helpBaseAddress(), type);
   tabWidget->addTab(help, tr("Community Wiki"));

   auto *info = new QTextEdit(this);
   info->setReadOnly(true);
   // For a type without a repository record Find gives null and the page stays blank.
   if (const NodeInfo *record = UINodeRepository::Find(type)) {
      std::ostringstream printed;
      printed << *record;
      info->setPlainText(QString::fromStdString(printed.str()));
   }
   tabWidget->addTab(info, tr("Node Info"));
   layout->addWidget(tabWidget);

   buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel |
                                        QDialogButtonBox::RestoreDefaults,
                                    Qt::Horizontal, this);
   // Needs buttonBox, so it can't move above its creation. With Apply off from the start, Ok on an
   // untouched dialog closes it without writing.
   setApplyEnabled(false);
   // One slot serves all four buttons and tells them apart by their standard role, so closing on
   // Ok or Cancel is also done there and not through the box's accepted and rejected signals.
   connect(buttonBox, &QDialogButtonBox::clicked, this, &QtNodeParameters::buttonClicked);
   layout->addWidget(buttonBox);
   setLayout(layout);
   resize(640, 480);
}

QWidget *QtNodeParameters::buildParametersTable() {
   std::cerr << "QtNodeParameters::buildParametersTable()" << std::endl;
   table = new QtParameterTable(10000000, "QtNodeParameters", this);
   connect(table, &QtParameterTable::valueEdited, this, &QtNodeParameters::valueChanged);
   connect(table, &QtParameterTable::typeEdited, this, &QtNodeParameters::typeChanged);
   if (!parameters) return table;
   std::vector<ItemInfo *> &current = parameters->get_textParams();
   const std::vector<ItemInfo *> &defaults = parameters->get_defaultTextParams();
   for (std::size_t i = 0; i < current.size(); ++i) {
      // The lists are parallel; a missing default stands for itself.
      const ItemInfo *byDefault = i < defaults.size() ? defaults[i] : current[i];
      // The default's type, not the current one, decides on the selector, so a parameter switched
      // to another type still gets it when the dialog is built again. With five current entries
      // and three defaults, rows 3 and 4 are judged by their own current type.
      table->addRow({current[i], byDefault, takesTypeSelector(byDefault->type)});
   }
   return table;
}

// Apply follows the table's own hasChanges after the reload, so loading a list doesn't by itself
// count as an edit.
void QtNodeParameters::setView(const std::vector<ItemInfo *> &list) {
   std::cerr << "QtNodeParameters::setView()" << std::endl;
   table->setView(list);
   setApplyEnabled(table->hasChanges());
}

// Updates the node's parameters only when writeBack returns true. The Apply button is left alone;
// buttonClicked resets it after the call.
void QtNodeParameters::validParameters() {
   std::cerr << "QtNodeParameters::validParameters()" << std::endl;
   if (!parameters) return;
   if (table->writeBack()) parameters->updateNetParams(parameters->get_textParams());
}

void QtNodeParameters::setApplyEnabled(bool enabled) { buttonBox->button(QDialogButtonBox::Apply)->setEnabled(enabled); }

// Switches Apply on without comparing values, unlike setView, which asks the table.
void QtNodeParameters::valueChanged() {
   std::cerr << "QtNodeParameters::valueChanged()" << std::endl;
   setApplyEnabled(true);
}

void QtNodeParameters::typeChanged() {
   std::cerr << "QtNodeParameters::typeChanged()" << std::endl;
   setApplyEnabled(true);
}

void QtNodeParameters::buttonClicked(QAbstractButton *button) {
   std::cerr << "QtNodeParameters::buttonClicked()" << std::endl;
   switch (buttonBox->standardButton(button)) {
      case QDialogButtonBox::Apply:
         validParameters();
         setApplyEnabled(false);
         break;
      case QDialogButtonBox::Ok:
         // Apply still enabled means edits are waiting; after an Apply with no further edit, Ok
         // doesn't write a second time.
         if (buttonBox->button(QDialogButtonBox::Apply)->isEnabled()) validParameters();
         setApplyEnabled(false);
         accept();
         break;
      case QDialogButtonBox::Cancel:
         // Closing doesn't rebuild the table, so the abandoned edits are overwritten with the
         // node's current values first; otherwise they would still be there if the same dialog
         // were shown again.
         if (parameters) setView(parameters->get_textParams());
         reject();
         break;
      case QDialogButtonBox::RestoreDefaults:
         // Only the table shows the defaults now. The node keeps its values until Apply or Ok, and
         // Cancel can still go back to them.
         if (parameters) setView(parameters->get_defaultTextParams());
         break;
      default: std::cerr << "QtNodeParameters::buttonClicked() : unknown button" << std::endl;
   }
}

QWidget *QtNodeParameters::buildTerminalTables() {
   auto *splitter = new QSplitter(Qt::Vertical, this);
   splitter->addWidget(terminalGroup(true));
   splitter->addWidget(terminalGroup(false));
   return splitter;
}

// Builds the group for one side and stores its model and view in that side's members, which
// terminalModel and terminalView hand to the removal code.
QWidget *QtNodeParameters::terminalGroup(bool input) {
   auto *group = new QGroupBox(input ? tr("Inputs") : tr("Outputs"), this);
   auto *groupLayout = new QVBoxLayout(group);
   groupLayout->setObjectName(input ? "InputsVerticalLayout" : "OutputsVerticalLayout");
   auto *toolbar = new QToolBar(group);
   auto *add = new QPushButton(input ? tr("Add Input") : tr("Add Output"), toolbar);
   auto *remove = new QPushButton(input ? tr("Remove Input(s)") : tr("Remove Output(s)"), toolbar);
   toolbar->addWidget(add);
   toolbar->addWidget(remove);
   connect(add, &QPushButton::clicked, this,
           input ? &QtNodeParameters::inputAddButtonClicked : &QtNodeParameters::outputAddButtonClicked);
   connect(remove, &QPushButton::clicked, this,
           input ? &QtNodeParameters::inputRemoveButtonClicked : &QtNodeParameters::outputRemoveButtonClicked);
   groupLayout->addWidget(toolbar);

   auto *model = new InputOutputModel(this, input);
   auto *view = new QTableView(group);
   view->setModel(model);
   view->setColumnWidth(0, 200);
   view->horizontalHeader()->setStretchLastSection(true);
   groupLayout->addWidget(view);
   (input ? inputModel : outputModel) = model;
   (input ? inputView : outputView) = view;
   return group;
}

void QtNodeParameters::inputAddButtonClicked() { addTerminalClicked(true); }
void QtNodeParameters::outputAddButtonClicked() { addTerminalClicked(false); }
void QtNodeParameters::inputRemoveButtonClicked() { removeTerminalsClicked(true); }
void QtNodeParameters::outputRemoveButtonClicked() { removeTerminalsClicked(false); }

void QtNodeParameters::addTerminalClicked(bool input) {
   AddTerminalDialog ask(nullptr);
   // The node is tested after the dialog has run, so without a node the answer is dropped.
   if (ask.exec() != QDialog::Accepted || !node) return;
   const std::string description = ask.getTerminalDescription().toStdString();
   const std::string type = ask.getTerminalType().toStdString();
   const std::string name = ask.getTerminalName().toStdString();
   // The lambda holds the local strings by reference, so it must run before this method returns.
   tryEngine([&] {
      node->addTerminal(name, input ? UINetTerminal::INPUT : UINetTerminal::OUTPUT, type, description);
   });
}

void QtNodeParameters::removeTerminalsClicked(bool input) {
   InputOutputModel *model = terminalModel(input);
   // The terminals are taken before any goes: rows move as they are removed.
   std::vector<UITerminal *> doomed;
   // selectedRows lists only rows selected in all their columns, so a single marked cell removes
   // nothing. Rows for which the model gives no terminal are skipped.
   for (const QModelIndex &row : terminalView(input)->selectionModel()->selectedRows(0))
      if (UITerminal *terminal = model->terminalAt(row.row())) doomed.push_back(terminal);
   if (!doomed.empty()) model->removeTerminals(doomed);
}

}  // namespace NV
