#ifndef NV_QT_DOCUMENT_PARAMETERS_H
#define NV_QT_DOCUMENT_PARAMETERS_H

#include <QAbstractButton>
#include <QDialog>
#include <memory>
#include <vector>

#include "UIDocument.h"

class QDialogButtonBox;
class QLineEdit;
class QTabWidget;
class QTextEdit;

namespace NV {

class QtParameterTable;

// The properties dialog of a document: the parameters its main network
// declares, its category and comments, and the port of its running copies.
// Every change it writes marks the document modified.
class QtDocumentParameters : public QDialog {
   Q_OBJECT

 public:
   explicit QtDocumentParameters(UIDocument *doc);
   ~QtDocumentParameters() override;

   // true: the document's records take the dialog's; false: the reverse. A
   // record the document lacks is added to it either way.
   void synchronizeParams(bool toDocument);
   QWidget *buildParametersTable();
   void setView(const std::vector<ItemInfo *> &list);
   // Writes everything back; false when the port is refused.
   bool validParameters();

   QtParameterTable *parameterTable() const { return table; }
   QDialogButtonBox *buttons() const { return buttonBox; }
   QLineEdit *categoryField() const { return category; }
   QTextEdit *commentsArea() const { return comments; }
   QLineEdit *portField() const { return port; }
   const std::vector<ItemInfo *> &parameterList() const { return params; }

 public slots:
   void buttonClicked(QAbstractButton *button);
   void valueChanged();
   void typeChanged();

 private:
   UIDocument *doc;
   // The dialog's own copies of the main network's declared parameters.
   std::vector<std::unique_ptr<ItemInfo>> records;
   std::vector<ItemInfo *> params;
   QtParameterTable *table = nullptr;
   QLineEdit *category = nullptr;
   QTextEdit *comments = nullptr;
   QTabWidget *tabWidget = nullptr;
   QLineEdit *port;
   QDialogButtonBox *buttonBox;
};

}  // namespace NV

#endif
