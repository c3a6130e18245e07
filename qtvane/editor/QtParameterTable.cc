/*
 * Builds a grid of value editors over parameter records and collects edits until writeBack stores
 * them. An edit by the user or a differing value from setView is kept in the row's optional type
 * and value, while the records stay untouched. Editors are filled before their signals are
 * connected, or with signals blocked, so that only the user's own input reaches userEdited and
 * userChoseType. Rows refer to records they do not own, which must outlive the table's use of
 * them.
 */
#include "QtParameterTable.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <cfloat>
#include <iostream>

#include "ParameterValues.h"

namespace NV {

namespace {

constexpr Qt::Alignment cellAlignment = Qt::AlignLeft | Qt::AlignTop;

QLabel *label(const std::string &text, QWidget *parent) {
   return new QLabel(QString::fromStdString(text), parent);
}

// A value that is not among the entries gives index -1: the box then shows no choice, and
// editorText answers none for it.
QComboBox *choiceBox(const QStringList &entries, const std::string &value, QWidget *parent) {
   auto *box = new QComboBox(parent);
   box->addItems(entries);
   box->setCurrentIndex(static_cast<int>(entries.indexOf(QString::fromStdString(value))));
   return box;
}

// Shows and reads a float as the document stores it, at float precision:
// the toolkit's own box rounds to a fixed number of decimals.
class FloatSpinBox : public QDoubleSpinBox {
 public:
   explicit FloatSpinBox(QWidget *parent = nullptr) : QDoubleSpinBox(parent) {
      // Decimals enough that the box never rounds a value itself.
      setDecimals(DBL_MAX_10_EXP + DBL_DIG);
   }

   QString textFromValue(double value) const override { return QString::fromStdString(formatFloat(value)); }
   double valueFromText(const QString &text) const override { return readFloat(text.toStdString()); }
   QValidator::State validate(QString &text, int &) const override { return typedFloatState(text, maximum()); }
   // Typed text that parses as a number is pulled into the range: with limits of -1000000 and
   // 1000000, "2000000" becomes the text for 1000000. Text that does not parse is left as it is.
   void fixup(QString &text) const override {
      if (const std::optional<double> value = parseFloat(text.toStdString()))
         text = textFromValue(std::clamp(*value, minimum(), maximum()));
   }
   QSize sizeHint() const override {
      // Room for the longest text a float in range shows.
      QSize hint = QDoubleSpinBox::sizeHint();
      // Adds only the width by which the sample text exceeds the minimum's text; the max with 0
      // keeps the hint from shrinking.
      hint.rwidth() += std::max(0, fontMetrics().horizontalAdvance("-0.00012345679") -
                                       fontMetrics().horizontalAdvance(textFromValue(minimum())));
      return hint;
   }
};

// The range has to be set before the value, because a spin box clamps to the range it has: with
// the toolkit's default of 0 to 99, a stored 500 would turn into 99. Connecting last keeps this
// first value, clamped or not, from being taken for an edit.
template <class Spin, class Edited>
Spin *spinBox(int limit, decltype(Spin().value()) value, const char *tag, QWidget *parent, Edited edited) {
   auto *spin = new Spin(parent);
   spin->setRange(-limit, limit);
   spin->setValue(value);
   spin->setAccessibleName(tag);
   QObject::connect(spin, &Spin::valueChanged, parent, edited);
   return spin;
}

}  // namespace

QtParameterTable::QtParameterTable(int intLimit, std::string trace, QWidget *parent)
    : QWidget(parent), grid(new QGridLayout(this)), intLimit(intLimit), trace(std::move(trace)) {
   const char *headers[] = {"<b>NAME</b>", "<b>TYPE</b>", "<b>DESCRIPTION</b>", "<b>VALUE</b>"};
   for (int column = 0; column < 4; ++column) {
      auto *header = new QLabel(headers[column], this);
      header->setTextFormat(Qt::RichText);
      grid->addWidget(header, 0, column);
   }
}

// The header labels fill grid row 0, so the record at index sits in grid row index + 1. The
// handlers capture the index and not the State, since a later addRow may move the States in
// memory.
void QtParameterTable::addRow(const Row &row) {
   const int index = rowCount();
   State &state = rows.emplace_back();
   // Copies the Row part alone; the editor pointers and the pending type and value keep their
   // empty defaults.
   static_cast<Row &>(state) = row;
   grid->addWidget(label(row.record->name, this), index + 1, 0, cellAlignment);
   if (row.selector) {
      state.typeBox = new QComboBox(this);
      state.typeBox->addItems(parameterTypes());
      // Selected before the connect below, or building the row would already count as a choice of
      // type.
      state.typeBox->setCurrentIndex(parameterTypeIndex(QString::fromStdString(row.record->type)));
      state.typeBox->setAccessibleName(QString::number(index));
      connect(state.typeBox, &QComboBox::currentIndexChanged, this, [this, index] { userChoseType(index); });
      grid->addWidget(state.typeBox, index + 1, 1, Qt::AlignLeft);
   } else {
      grid->addWidget(label(row.record->type, this), index + 1, 1, cellAlignment);
   }
   grid->addWidget(label(row.record->description, this), index + 1, 2, cellAlignment);
   addValues(index, row.record->type);
}

void QtParameterTable::addValues(int index, const std::string &type) {
   if (!trace.empty()) std::cerr << trace << "::addValues(int index) : " << index << std::endl;
   State &row = rows[index];
   if (row.editor) {
      grid->removeWidget(row.editor);
      delete row.editor;
   }
   // The new editor starts from the stored value, so a value typed into the old one is no longer
   // pending. A pending type stays.
   row.value.reset();
   const std::string &value = row.record->value;
   auto edited = [this, index] { userEdited(index); };
   const ValueEditor kind = editorFor(type, row.choices->value);
   switch (kind) {
      case ValueEditor::Line: {
         auto *line = new QLineEdit(QString::fromStdString(value), this);
         line->setAccessibleName("QLineEdit");
         connect(line, &QLineEdit::textChanged, this, edited);
         row.editor = line;
         break;
      }
      case ValueEditor::Choice:
      case ValueEditor::Bool: {
         const QStringList entries =
             kind == ValueEditor::Bool ? QStringList{"true", "false"} : choicePieces(row.choices->value);
         auto *box = choiceBox(entries, value, this);
         box->setAccessibleName("QComboBox");
         connect(box, &QComboBox::currentIndexChanged, this, edited);
         row.editor = box;
         break;
      }
      case ValueEditor::Int:
         row.editor = spinBox<QSpinBox>(intLimit, readInt(value), "QSpinBox", this, edited);
         break;
      case ValueEditor::Float:
         // The float range is fixed; intLimit applies to int rows alone.
         row.editor = spinBox<FloatSpinBox>(1000000, readFloat(value), "QDoubleSpinBox", this, edited);
         break;
   }
   grid->addWidget(row.editor, index + 1, 3, cellAlignment);
}

QString QtParameterTable::selectedType(int index) const { return rows[index].typeBox->currentText(); }

// Keeps the editor's text as pending without comparing it to the record, so a value typed and then
// typed back still counts as a change.
void QtParameterTable::userEdited(int index) {
   State &row = rows[index];
   row.value = editorText(row.editor);
   // The user saw the selector's type beside the value typed.
   if (row.typeBox && selectedType(index).toStdString() != row.record->type)
      row.type = selectedType(index).toStdString();
   emit valueEdited();
}

// Rebuilds the value editor of each row that has a selector, not just the one whose type was
// chosen. Rows with a fixed type keep their editor and what was typed there.
void QtParameterTable::userChoseType(int index) {
   rows[index].type = selectedType(index).toStdString();
   for (int i = 0; i < rowCount(); ++i)
      if (rows[i].typeBox) addValues(i, selectedType(i).toStdString());
   emit typeEdited();
}

std::optional<std::string> QtParameterTable::editorText(const QWidget *editor) {
   if (auto *line = qobject_cast<const QLineEdit *>(editor)) return line->text().toStdString();
   if (auto *spin = qobject_cast<const QSpinBox *>(editor)) return formatInt(spin->value());
   if (auto *spin = qobject_cast<const QDoubleSpinBox *>(editor)) return formatFloat(spin->value());
   if (auto *box = qobject_cast<const QComboBox *>(editor); box && box->currentIndex() >= 0)
      return box->currentText().toStdString();
   return std::nullopt;
}

// The answer is the given text, even where a spin box had to clamp it: with a limit of 1000,
// "5000" shows as 1000 but answers "5000", so the stored number survives. A choice box without a
// match falls back to its first entry and answers that: "yes" in a true/false box gives "true".
std::string QtParameterTable::show(QWidget *editor, const std::string &text) {
   const QSignalBlocker quiet(editor);
   if (auto *line = qobject_cast<QLineEdit *>(editor)) line->setText(QString::fromStdString(text));
   if (auto *spin = qobject_cast<QSpinBox *>(editor)) spin->setValue(readInt(text));
   if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) spin->setValue(readFloat(text));
   if (auto *box = qobject_cast<QComboBox *>(editor); box && box->count() > 0) {
      const int found = box->findText(QString::fromStdString(text), Qt::MatchFixedString | Qt::MatchCaseSensitive);
      box->setCurrentIndex(std::max(found, 0));
      return box->currentText().toStdString();
   }
   return text;
}

// Works in two passes, types first and values second, because addValues replaces the editor and
// clears the pending value. If the list and the rows differ in length, the surplus of either is
// not matched.
void QtParameterTable::setView(const std::vector<ItemInfo *> &list) {
   const int shown = std::min(rowCount(), static_cast<int>(list.size()));
   bool typeMoved = false;
   for (int i = 0; i < shown; ++i) {
      State &row = rows[i];
      if (!row.typeBox) continue;
      // Without the block, moving the selector would run userChoseType and emit typeEdited for a
      // change the user did not make.
      const QSignalBlocker quiet(row.typeBox);
      const int entry = parameterTypeIndex(QString::fromStdString(list[i]->type));
      typeMoved = typeMoved || entry != row.typeBox->currentIndex();
      row.typeBox->setCurrentIndex(entry);
      row.type.reset();
      if (list[i]->type != row.record->type) row.type = list[i]->type;
   }
   if (typeMoved)
      for (int i = 0; i < rowCount(); ++i)
         if (rows[i].typeBox) addValues(i, selectedType(i).toStdString());
   for (int i = 0; i < shown; ++i) {
      State &row = rows[i];
      const std::string text = show(row.editor, list[i]->value);
      row.value.reset();
      // Pending only if it differs from the record: with "3" stored, a list value of "4" will be
      // written back, while "3" drops an earlier edit.
      if (text != row.record->value) row.value = text;
   }
}

// Clears what was pending as it goes, so a second call without new edits writes nothing and
// answers false.
bool QtParameterTable::writeBack() {
   bool written = false;
   for (State &row : rows) {
      if (row.type) row.record->type = *row.type;
      if (row.value) row.record->value = *row.value;
      written = written || row.type || row.value;
      row.type.reset();
      row.value.reset();
   }
   return written;
}

bool QtParameterTable::hasChanges() const {
   for (const State &row : rows)
      if (row.type || row.value) return true;
   return false;
}

}  // namespace NV
