/*
 * Shows one side of a node's terminals as a two-column table and provides the form for a new
 * terminal. The model observes the node from construction until either of them goes, and each
 * query asks the node for its current list. Changes in the node reach the views as full model
 * resets, and the model's own deletions are gathered into a single one.
 */
#include "InputOutputModel.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "QtNodeParameters.h"

namespace NV {

// Without a dialog, or when its node is null, the model registers nowhere and stays an empty
// table.
InputOutputModel::InputOutputModel(QtNodeParameters *dialog, bool input)
    : QAbstractTableModel(dialog), dialog(dialog), node(dialog ? dialog->getUINode() : nullptr), input(input) {
   if (node) node->registerEvents(this);
}

InputOutputModel::~InputOutputModel() {
   // node is null here once notifyDestroyed has run, so a destroyed node is not called.
   if (node) node->unregisterEvents(this);
}

std::vector<UITerminal *> InputOutputModel::terminals() const {
   if (!node) return {};
   return input ? node->getInputs() : node->getOutputs();
}

UITerminal *InputOutputModel::terminalAt(int row) const {
   const std::vector<UITerminal *> list = terminals();
   return row >= 0 && row < static_cast<int>(list.size()) ? list[row] : nullptr;
}

int InputOutputModel::rowCount(const QModelIndex &) const { return static_cast<int>(terminals().size()); }

int InputOutputModel::columnCount(const QModelIndex &) const { return 2; }

QVariant InputOutputModel::data(const QModelIndex &index, int role) const {
   const UITerminal *terminal = terminalAt(index.row());
   if (!terminal || index.column() > 1 || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
   return QString::fromStdString(index.column() == 0 ? terminal->getName() : terminal->getDescription());
}

bool InputOutputModel::setData(const QModelIndex &, const QVariant &, int) { return false; }

QVariant InputOutputModel::headerData(int section, Qt::Orientation orientation, int role) const {
   if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
   // Rows are numbered from 0, matching the index that terminalAt takes.
   if (orientation == Qt::Vertical) return section;
   if (section == 0) return tr("Name");
   if (section == 1) return tr("Description");
   return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags InputOutputModel::flags(const QModelIndex &) const {
   // Cells open an editor, but setData refuses what is typed, so the shown text stays the node's.
   return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool InputOutputModel::removeRows(int row, int count, const QModelIndex &) {
   if (row < 0 || count < 1 || row + count > rowCount()) return false;
   const std::vector<UITerminal *> list = terminals();
   // The range is copied before anything is deleted, because deletions change the node's list.
   // With four rows, row 1 and count 2 pass on the second and third terminals.
   removeTerminals(std::vector<UITerminal *>(list.begin() + row, list.begin() + row + count));
   return true;
}

void InputOutputModel::removeTerminals(const std::vector<UITerminal *> &doomed) {
   // Each deletion notifies the node's observers; one reset covers them all.
   beginResetModel();
   // Makes notifyChanged return early, so that no second reset begins inside this one.
   removing = true;
   for (UITerminal *terminal : doomed) {
      // The list is read anew for each terminal: a pointer that is given twice, or has gone
      // meanwhile, is no longer found and is not deleted again. Only the pointer value is
      // compared.
      const std::vector<UITerminal *> list = terminals();
      if (std::find(list.begin(), list.end(), terminal) != list.end()) delete terminal;
   }
   removing = false;
   endResetModel();
}

void InputOutputModel::notifyChanged(const UINode *) {
   if (removing) return;
   beginResetModel();
   endResetModel();
}

// Clearing node within the reset makes terminals() answer an empty list, so the views end with no
// rows and no later query reaches the node.
void InputOutputModel::notifyDestroyed(const UINode *) {
   beginResetModel();
   node = nullptr;
   endResetModel();
}

AddTerminalDialog::AddTerminalDialog(QWidget *parent) : QDialog(parent) {
   setObjectName("AddTerminalDialog");
   resize(400, 300);
   auto *layout = new QVBoxLayout(this);
   layout->setObjectName("m_verticalLayout");
   auto *grid = new QGridLayout;
   grid->setObjectName("m_gridLayout");
   auto named = [this](QWidget *widget, const char *name) {
      widget->setObjectName(name);
      return widget;
   };
   grid->addWidget(named(new QLabel(this), "m_nameLabel"), 0, 0);
   grid->addWidget(named(new QLabel(this), "m_typeLabel"), 0, 1);
   typeField = new QLineEdit("any", this);
   nameField = new QLineEdit("NEW_TERMINAL", this);
   grid->addWidget(named(typeField, "m_terminalTypeLineEdit"), 1, 0);
   grid->addWidget(named(nameField, "m_terminalNameLineEdit"), 1, 1);
   layout->addLayout(grid);
   layout->addWidget(named(new QLabel(this), "m_descriptionLabel"));
   descriptionArea = new QTextEdit(this);
   descriptionArea->setPlainText("No description available.");
   layout->addWidget(named(descriptionArea, "m_terminalDescriptionTextEdit"));
   auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
   buttons->setObjectName("buttonBox");
   // The dialog only collects text; whoever runs it reads the fields through the getters after it
   // was accepted.
   connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
   connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
   layout->addWidget(buttons);
}

QString AddTerminalDialog::getTerminalName() const { return nameField->text(); }
QString AddTerminalDialog::getTerminalType() const { return typeField->text(); }
QString AddTerminalDialog::getTerminalDescription() const { return descriptionArea->toPlainText(); }

}  // namespace NV
