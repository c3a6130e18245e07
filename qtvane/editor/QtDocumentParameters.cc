/*
 * Lets the user edit a document's parameters, category, comments and connection port. The
 * constructor copies the parameters declared by the MAIN network, lays the document's stored
 * values over them and shows them in a table. Ok leads through buttonClicked to validParameters,
 * which brings the table's edits into the copies and the copies into the document, followed by the
 * other fields. The pointers in params refer to objects owned by records, so the two must be
 * filled together.
 */
#include "QtDocumentParameters.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <iostream>

#include "EditorMessages.h"
#include "ParameterValues.h"
#include "QtParameterTable.h"

namespace NV {

QtDocumentParameters::QtDocumentParameters(UIDocument *doc) : doc(doc) {
   UINetwork *main = doc->getNetworkNamed("MAIN");
   auto *outer = new QVBoxLayout(this);
   // Without a MAIN network only the port can be edited: table, category and comments stay null,
   // which is why setView and validParameters test them.
   if (main) {
      auto *network = new QGroupBox(tr("Network"), this);
      std::vector<ItemInfo *> declared;
      main->insertNetParams(declared);
      // Each copy lives on the heap, so its address in params holds while records grows.
      for (const ItemInfo *record : declared) params.push_back(records.emplace_back(new ItemInfo(*record)).get());
      // Must precede buildParametersTable, which fills its rows from params. A parameter declared
      // as 1 but stored in the document as 5 is thus shown as 5.
      synchronizeParams(false);

      auto *inside = new QVBoxLayout(network);
      inside->addWidget(new QLabel(tr("Category"), network));
      category = new QLineEdit(QString::fromStdString(doc->getCategory()), network);
      inside->addWidget(category);
      tabWidget = new QTabWidget(network);
      tabWidget->addTab(buildParametersTable(), tr("Document Parameters"));
      comments = new QTextEdit(network);
      comments->setPlainText(QString::fromStdString(doc->getComments()));
      // validParameters writes the comments only when this flag is set, so it has to start
      // cleared.
      comments->document()->setModified(false);
      tabWidget->addTab(comments, tr("Document Comments"));
      inside->addWidget(tabWidget);
      outer->addWidget(network);
   }

   auto *document = new QGroupBox(tr("Document"), this);
   auto *row = new QHBoxLayout(document);
   row->addWidget(new QLabel(tr("Port used for remotes connections and for probing : "), document));
   port = new QLineEdit(QString::number(doc->getConnectionPort()), document);
   port->setMaxLength(5);
   port->setFixedWidth(60);
   row->addWidget(port);
   row->addWidget(new QLabel(tr("(49152 through 65535, 0 mean any)"), document));
   row->addStretch();
   outer->addWidget(document);

   buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
   connect(buttonBox, &QDialogButtonBox::clicked, this, &QtDocumentParameters::buttonClicked);
   outer->addWidget(buttonBox);
   resize(640, 480);
}

QtDocumentParameters::~QtDocumentParameters() = default;

void QtDocumentParameters::synchronizeParams(bool toDocument) {
   const std::vector<ItemInfo *> stored = doc->get_textParams();
   // Records are matched by name. If the document stores 1 and the dialog holds 2, true writes 2
   // to the document and false sets the dialog's record to 1. A record equal to the stored one is
   // not written, so it causes no modified mark.
   for (ItemInfo *mine : params) {
      auto found = std::find_if(stored.begin(), stored.end(), [&](const ItemInfo *p) { return p->name == mine->name; });
      if (found != stored.end() && !toDocument) {
         mine->type = (*found)->type;
         mine->value = (*found)->value;
         mine->description = (*found)->description;
      } else if (found == stored.end() || !(**found == *mine)) {
         // Through the document, which marks itself modified.
         tryEngine([&] { doc->addParameterText(mine->name, mine->value, mine->type, mine->description); });
      }
   }
}

QWidget *QtDocumentParameters::buildParametersTable() {
   table = new QtParameterTable(1000000, "", this);
   connect(table, &QtParameterTable::valueEdited, this, &QtDocumentParameters::valueChanged);
   connect(table, &QtParameterTable::typeEdited, this, &QtDocumentParameters::typeChanged);
   for (ItemInfo *record : params) table->addRow({record, record, takesTypeSelector(record->type)});
   return table;
}

void QtDocumentParameters::setView(const std::vector<ItemInfo *> &list) {
   std::cerr << "QtDocumentParameters::setView()" << std::endl;
   if (table) table->setView(list);
}

void QtDocumentParameters::valueChanged() { std::cerr << "QtDocumentParameters::valueChanged()" << std::endl; }

void QtDocumentParameters::typeChanged() { std::cerr << "QtDocumentParameters::typeChanged()" << std::endl; }

bool QtDocumentParameters::validParameters() {
   // The table's edits must reach the records before synchronizeParams compares them with the
   // document. The port is checked last, after the other fields have been written.
   if (table) table->writeBack();
   synchronizeParams(true);
   if (category && category->isModified()) doc->setCategory(category->text().toStdString());
   if (comments && comments->document()->isModified()) doc->setComments(comments->toPlainText().toStdString());
   const std::optional<int> accepted = acceptedPort(port->text());
   if (!accepted) {
      QMessageBox::warning(this, tr("Error"), tr("-The port is invalid."), QMessageBox::Ok);
      return false;
   }
   // The modified mark is set explicitly for the port, and an unchanged port leaves it alone.
   if (*accepted != doc->getConnectionPort()) {
      doc->setConnectionPort(*accepted);
      doc->setModified(true);
   }
   return true;
}

void QtDocumentParameters::buttonClicked(QAbstractButton *button) {
   // Only Ok leads to validParameters, and a refused port leaves the dialog open for another try.
   switch (buttonBox->standardButton(button)) {
      case QDialogButtonBox::Ok:
         if (validParameters()) accept();
         break;
      case QDialogButtonBox::Cancel:
         setView(params);
         reject();
         break;
      default: std::cerr << "QtDocumentParameters::buttonClicked() : unknown button" << std::endl;
   }
}

}  // namespace NV
