#ifndef NV_PARAMETER_VALUES_H
#define NV_PARAMETER_VALUES_H

#include <QStringList>
#include <QValidator>
#include <optional>
#include <string>

namespace NV {

// The kind of editor a parameter value gets in the properties dialogs.
enum class ValueEditor { Line, Choice, Bool, Int, Float };

// The editor for a value of type; choices is the text whose ";"-separated
// pieces a "string" parameter offers (no ";": a plain text field).
ValueEditor editorFor(const std::string &type, const std::string &choices);

// The types a type selector offers, in order.
const QStringList &parameterTypes();
// The selector entry of type, 0 when the selector does not offer it.
int parameterTypeIndex(const QString &type);
// Whether a parameter of this type lets the user choose its type.
bool takesTypeSelector(const std::string &type);

// The pieces of a choice text split at every ";"; an empty last piece counts.
QStringList choicePieces(const std::string &choices);

// A stored value read for a spin box: 0 when it is no number of that kind;
// integers beyond the int range are limited to it.
int readInt(const std::string &text);
double readFloat(const std::string &text);
// The finite number a whole text reads as in the C locale; none otherwise.
std::optional<double> parseFloat(const std::string &text);
// Values as the document stores them: C locale, the shortest text that reads
// back as the same number; a float parameter is read at float precision.
std::string formatInt(int value);
std::string formatFloat(double value);
// Text typed into a float field whose values lie within +-limit: acceptable
// when it is such a number, intermediate when it is out of range or could
// still become a number, invalid otherwise.
QValidator::State typedFloatState(const QString &text, double limit);

// A TCP port typed by the user: 0 (any free port) or a private port
// 49152..65535; nothing for other numbers and for text.
std::optional<int> acceptedPort(const QString &text);

}  // namespace NV

#endif
