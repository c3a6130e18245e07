#ifndef NV_EDITOR_MESSAGES_H
#define NV_EDITOR_MESSAGES_H

#include <QString>
#include <functional>

namespace NV {

class BaseException;

// The text of an engine exception, which is deleted.
QString takeExceptionText(BaseException *e);

// Runs an engine call; a refusal (a thrown BaseException*) is shown in a
// "Warning" box and answers false.
bool tryEngine(const std::function<void()> &call);

// A one-line text prompt without parent; false when cancelled or left empty.
bool askName(const QString &title, const QString &label, QString &text);

}  // namespace NV

#endif
