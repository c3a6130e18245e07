#ifndef NV_QT_PARAMETER_TABLE_H
#define NV_QT_PARAMETER_TABLE_H

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "ItemInfo.h"

class QComboBox;
class QGridLayout;

namespace NV {

// The parameter grid of the properties dialogs: a row per record with its
// name, its type (a selector where the type can be chosen), its description
// and a value editor of the kind its type asks for. The table remembers
// which rows the user changed: only those are written back, so a value the
// editor cannot show exactly (a float with more decimals, an int beyond the
// spin box's range, an unmatched choice) is never replaced unless edited.
class QtParameterTable : public QWidget {
   Q_OBJECT

 public:
   struct Row {
      ItemInfo *record;         // the current record, shown and written back
      const ItemInfo *choices;  // whose value lists a "string" row's choices
      bool selector;            // whether the row's type can be chosen
   };

   // intLimit bounds the int spin boxes on both sides; trace names the
   // dialog in the editor lines on standard error (none when empty).
   QtParameterTable(int intLimit, std::string trace, QWidget *parent = nullptr);

   void addRow(const Row &row);
   int rowCount() const { return static_cast<int>(rows.size()); }
   // (Re)creates the value editor of a row for type, showing the stored value.
   void addValues(int index, const std::string &type);
   // Shows the types and values of list (parallel to the rows); what it
   // shows differently from the records is written back like an edit.
   void setView(const std::vector<ItemInfo *> &list);
   // Writes the changed rows into their records; answers whether any was.
   bool writeBack();
   bool hasChanges() const;

   QWidget *valueEditor(int index) const { return rows[index].editor; }
   QComboBox *typeSelector(int index) const { return rows[index].typeBox; }

 signals:
   void valueEdited();
   void typeEdited();

 private:
   struct State : Row {
      QComboBox *typeBox = nullptr;
      QWidget *editor = nullptr;
      std::optional<std::string> type;   // a type to write back
      std::optional<std::string> value;  // a value to write back
   };
   void userEdited(int index);
   void userChoseType(int index);
   // The value text an editor holds; none for a choice list without choice.
   static std::optional<std::string> editorText(const QWidget *editor);
   // Shows text in an editor; answers the text the editor stands for.
   static std::string show(QWidget *editor, const std::string &text);
   QString selectedType(int index) const;

   QGridLayout *grid;
   int intLimit;
   std::string trace;
   std::vector<State> rows;
};

}  // namespace NV

#endif
