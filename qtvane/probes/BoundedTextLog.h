#ifndef NV_BOUNDED_TEXT_LOG_H
#define NV_BOUNDED_TEXT_LOG_H

#include <Qt>
#include <QString>
#include <QtGlobal>

class QTextEdit;

namespace NV {

// The text with every line longer than limit characters cut to its first
// limit characters, followed by a count of those cut.
QString boundLineLengths(const QString &text, qsizetype limit);

// Where the last `lines` lines of text begin (lines separated by '\n'): 0
// when it has no more than that.
qsizetype lastLinesStart(const QString &text, qsizetype lines);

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
   // Empties the view: the lines it showed, and `unshown` lines that came
   // after them but never reached it, count as dropped.
   void dropShown(qint64 unshown);
   qint64 droppedLines() const { return dropped; }

 private:
   void appendPlain(const QString &text);
   qint64 shownLines() const;
   void showCount();

   QTextEdit *view;
   int limit;
   qint64 dropped = 0;
   // The first block shows the count.
   bool counted = false;
};

}  // namespace NV

#endif
