#include "BoundedTextLog.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace NV {

QString boundLineLengths(const QString &text, qsizetype limit) {
   // Most text has no long line: it is kept as it is, uncopied.
   bool anyLong = false;
   for (qsizetype start = 0; !anyLong && start <= text.size();) {
      qsizetype end = text.indexOf('\n', start);
      if (end < 0) end = text.size();
      anyLong = end - start > limit;
      start = end + 1;
   }
   if (!anyLong) return text;
   QString bounded;
   qsizetype start = 0;
   while (start <= text.size()) {
      qsizetype end = text.indexOf('\n', start);
      if (end < 0) end = text.size();
      const qsizetype length = end - start;
      if (length > limit) {
         bounded += QStringView(text).mid(start, limit);
         bounded += QCoreApplication::translate("NV::BoundedTextLog", " [... %1 more characters]").arg(length - limit);
      } else {
         bounded += QStringView(text).mid(start, length);
      }
      if (end < text.size()) bounded += '\n';
      start = end + 1;
   }
   return bounded;
}

qsizetype lastLinesStart(const QString &text, qsizetype lines) {
   if (lines <= 0) return text.size();
   qsizetype from = text.size();
   for (qsizetype n = lines; n > 0; --n) {
      // A negative start would search from the end.
      if (from == 0) return 0;
      from = text.lastIndexOf('\n', from - 1);
      if (from < 0) return 0;
   }
   return from + 1;
}

BoundedTextLog::BoundedTextLog(QTextEdit *view, int lineLimit) : view(view), limit(lineLimit) {
   // An undo history would keep every dropped line.
   view->setUndoRedoEnabled(false);
}

void BoundedTextLog::appendPlain(const QString &text) {
   QScrollBar *bar = view->verticalScrollBar();
   const bool atBottom = bar->value() >= bar->maximum();
   QTextDocument *document = view->document();
   const QTextCursor current = view->textCursor();
   QTextCursor end(document);
   end.beginEditBlock();
   end.movePosition(QTextCursor::End);
   if (document->isEmpty())
      end.setCharFormat(current.charFormat());
   else
      end.insertBlock(current.blockFormat(), current.charFormat());
   end.insertText(text);
   end.endEditBlock();
   if (atBottom) bar->setValue(bar->maximum());
}

qint64 BoundedTextLog::shownLines() const {
   const QTextDocument *document = view->document();
   return document->isEmpty() ? 0 : document->blockCount() - (counted ? 1 : 0);
}

void BoundedTextLog::append(const QString &text, Qt::TextFormat format) {
   QTextDocument *document = view->document();
   QString chunk = text;
   const qsizetype breaks = chunk.count('\n');
   if (breaks >= limit) {
      // The text alone fills the view, which then starts afresh: far
      // cheaper than trimming line by line. Replacing keeps the current
      // format, and lays the text out in steps.
      chunk.remove(0, lastLinesStart(chunk, limit));
      dropped += breaks - limit + 1 + shownLines();
      counted = false;
      if (format == Qt::PlainText)
         view->setPlainText(chunk);
      else
         view->setText(chunk);
   } else if (format == Qt::PlainText) {
      appendPlain(chunk);
   } else {
      view->append(chunk);
   }
   const int first = counted ? 1 : 0;
   const int excess = document->blockCount() - first - limit;
   if (excess > 0) {
      QTextCursor cursor(document->findBlockByNumber(first));
      cursor.setPosition(document->findBlockByNumber(first + excess).position(), QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
      dropped += excess;
   }
   showCount();
}

void BoundedTextLog::dropShown(qint64 unshown) {
   dropped += unshown + shownLines();
   const QTextCharFormat current = view->currentCharFormat();
   view->clear();
   view->setCurrentCharFormat(current);
   counted = false;
   showCount();
}

void BoundedTextLog::showCount() {
   if (dropped == 0) return;
   QTextDocument *document = view->document();
   QTextCursor cursor(document->begin());
   if (counted)
      cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
   else if (!document->isEmpty()) {
      cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
      cursor.movePosition(QTextCursor::Start);
   }
   cursor.insertText(QCoreApplication::translate("NV::BoundedTextLog", "%1 earlier lines were dropped").arg(dropped),
                     QTextCharFormat());
   counted = true;
}

}  // namespace NV
