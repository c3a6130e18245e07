#ifndef NV_QT_NODE_PARAMETERS_H
#define NV_QT_NODE_PARAMETERS_H

#include <QAbstractButton>
#include <QDialog>
#include <string>
#include <vector>

#include "UINode.h"

class QDialogButtonBox;
class QTabWidget;
class QTableView;
class QVBoxLayout;

namespace NV {

class InputOutputModel;
class QtHelpBrowser;
class QtParameterTable;

// The properties dialog of a node: its parameters, its terminals, the help
// page and the repository's record of its type. Every change goes straight
// into the document model.
class QtNodeParameters : public QDialog {
   Q_OBJECT

 public:
   explicit QtNodeParameters(UINode *node);

   UINode *getUINode() const { return node; }

   QWidget *buildParametersTable();
   void setView(const std::vector<ItemInfo *> &list);
   // Writes the changed rows into the node's parameters.
   void validParameters();

   QtParameterTable *parameterTable() const { return table; }
   QDialogButtonBox *buttons() const { return buttonBox; }
   QTabWidget *tabs() const { return tabWidget; }
   QTableView *terminalView(bool input) const { return input ? inputView : outputView; }
   InputOutputModel *terminalModel(bool input) const { return input ? inputModel : outputModel; }
   QtHelpBrowser *helpBrowser() const { return help; }

 public slots:
   void buttonClicked(QAbstractButton *button);
   void inputAddButtonClicked();
   void inputRemoveButtonClicked();
   void outputAddButtonClicked();
   void outputRemoveButtonClicked();
   void valueChanged();
   void typeChanged();

 private:
   QWidget *buildTerminalTables();
   QWidget *terminalGroup(bool input);
   void addTerminalClicked(bool input);
   void removeTerminalsClicked(bool input);
   void setApplyEnabled(bool enabled);

   UINode *node;
   UINodeParameters *parameters;
   QVBoxLayout *layout;
   QTabWidget *tabWidget;
   QDialogButtonBox *buttonBox;
   QtParameterTable *table = nullptr;
   InputOutputModel *inputModel = nullptr;
   InputOutputModel *outputModel = nullptr;
   QTableView *inputView = nullptr;
   QTableView *outputView = nullptr;
   QtHelpBrowser *help;
};

}  // namespace NV

#endif
