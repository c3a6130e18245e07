/*
 * Turns engine exceptions, which are thrown as heap pointers, into message text and boxes, and
 * prompts for names. tryEngine hands what it catches to takeExceptionText, which deletes it.
 */
#include "EditorMessages.h"

#include <QInputDialog>
#include <QMessageBox>
#include <sstream>

#include "BaseException.h"

namespace NV {

QString takeExceptionText(BaseException *e) {
   std::string text;
   if (auto *general = dynamic_cast<GeneralException *>(e)) {
      text = general->getMessage();
   } else {
      std::ostringstream out;
      e->print(out);
      text = out.str();
   }
   // The text has been copied out by now; callers must not touch e afterwards.
   delete e;
   return QString::fromStdString(text).trimmed();
}

bool tryEngine(const std::function<void()> &call) {
   try {
      call();
      return true;
   } catch (BaseException *e) {
      QMessageBox::warning(nullptr, QObject::tr("Warning"), takeExceptionText(e));
      return false;
   }
}

// text is also the prompt's first value and stays unchanged when the answer is refused.
bool askName(const QString &title, const QString &label, QString &text) {
   bool ok = false;
   const QString answer = QInputDialog::getText(nullptr, title, label, QLineEdit::Normal, text, &ok);
   if (!ok || answer.isEmpty()) return false;
   text = answer;
   return true;
}

}  // namespace NV
