#ifndef NV_INPUT_OUTPUT_MODEL_H
#define NV_INPUT_OUTPUT_MODEL_H

#include <QAbstractTableModel>
#include <QDialog>
#include <vector>

#include "UINode.h"

class QLineEdit;
class QTextEdit;

namespace NV {

class QtNodeParameters;

// The input (or output) terminals of the dialog's node as a table of names
// and descriptions. It keeps no terminal data: every query reads the node's
// list again, and any notification of the node resets the model.
class InputOutputModel : public QAbstractTableModel, public UINode::UINodeObserverIF {
   Q_OBJECT

 public:
   InputOutputModel(QtNodeParameters *dialog, bool input);
   ~InputOutputModel() override;

   int rowCount(const QModelIndex &parent = QModelIndex()) const override;
   int columnCount(const QModelIndex &parent = QModelIndex()) const override;
   QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
   // Terminals are renamed nowhere: every edit is refused.
   bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
   QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
   bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
   Qt::ItemFlags flags(const QModelIndex &index) const override;

   // The terminal of a row, null outside the list.
   UITerminal *terminalAt(int row) const;
   // Deletes each terminal that is still the node's, once, in one reset.
   void removeTerminals(const std::vector<UITerminal *> &doomed);

   void notifyChanged(const UINode *node) override;
   void notifyDestroyed(const UINode *node) override;

 private:
   std::vector<UITerminal *> terminals() const;

   QtNodeParameters *dialog;
   UINode *node;
   bool input;
   bool removing = false;
};

// Asks the name, type and description of a new terminal.
class AddTerminalDialog : public QDialog {
   Q_OBJECT

 public:
   explicit AddTerminalDialog(QWidget *parent);

   QString getTerminalName() const;
   QString getTerminalType() const;
   QString getTerminalDescription() const;

 private:
   QLineEdit *nameField;
   QLineEdit *typeField;
   QTextEdit *descriptionArea;
};

}  // namespace NV

#endif
