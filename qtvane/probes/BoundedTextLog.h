#ifndef NV_BOUNDED_TEXT_LOG_H
#define NV_BOUNDED_TEXT_LOG_H

#include <QString>
#include <Qt>
#include <QtGlobal>

class QTextEdit;

namespace NV {

// A text view used as a log: it keeps its last lines, below one line that
// counts those dropped before them, so a chatty source cannot grow it
// without end.
class BoundedTextLog {
 public:
   static constexpr int defaultLineLimit = 10000;

   explicit BoundedTextLog(QTextEdit *view, int lineLimit = defaultLineLimit);

   // The text as a new paragraph, in the view's current format; the oldest
   // lines go beyond the limit. Automatic text is rich when it looks so, as
   // QTextEdit::append has it.
   void append(const QString &text, Qt::TextFormat format = Qt::AutoText);
   qint64 droppedLines() const { return dropped; }

 private:
   void appendPlain(const QString &text);

   QTextEdit *view;
   int limit;
   qint64 dropped = 0;
};

}  // namespace NV

#endif
