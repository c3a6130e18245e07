/*
 * Converts parameter values between stored text, spin box numbers and typed input, and picks the
 * editor for each type. Reading goes through trimmed and then readWhole, which do not depend on
 * the user's locale; writing uses the matching standard conversions. The functions keep no state
 * beyond constant tables.
 */
#include "ParameterValues.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>

namespace NV {

namespace {

// The text without surrounding blanks, as std::from_chars wants it.
std::string_view trimmed(const std::string &text) {
   // The result points into text and must not outlive it; text of blanks alone gives an empty
   // view.
   const auto first = text.find_first_not_of(" \t\r\n");
   if (first == std::string::npos) return {};
   const auto last = text.find_last_not_of(" \t\r\n");
   return std::string_view(text).substr(first, last - first + 1);
}

template <class T>
std::optional<T> readWhole(std::string_view text) {
   T value{};
   const char *end = text.data() + text.size();
   const auto [stop, error] = std::from_chars(text.data(), end, value);
   // The number must fill the whole text: "12" is read, while "12px" stops at the p and gives
   // none.
   if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
   return value;
}

}  // namespace

ValueEditor editorFor(const std::string &type, const std::string &choices) {
   if (type == "string") return choices.find(';') != std::string::npos ? ValueEditor::Choice : ValueEditor::Line;
   if (type == "bool") return ValueEditor::Bool;
   if (type == "int") return ValueEditor::Int;
   if (type == "float") return ValueEditor::Float;
   return ValueEditor::Line;
}

const QStringList &parameterTypes() {
   static const QStringList types = {"int", "string", "float", "bool", "object", "subnet_param"};
   return types;
}

// indexOf answers -1 for an unknown type, which max turns into entry 0.
int parameterTypeIndex(const QString &type) { return std::max(0, static_cast<int>(parameterTypes().indexOf(type))); }

bool takesTypeSelector(const std::string &type) { return type == "any" || type == "subnet_param"; }

QStringList choicePieces(const std::string &choices) {
   return QString::fromStdString(choices).split(';', Qt::KeepEmptyParts);
}

int readInt(const std::string &text) {
   // Reading at a wider type lets 3000000000 parse and then be limited to 2147483647.
   const std::optional<long long> value = readWhole<long long>(trimmed(text));
   if (!value) return 0;
   return static_cast<int>(std::clamp<long long>(*value, INT_MIN, INT_MAX));
}

std::optional<double> parseFloat(const std::string &text) {
   const std::optional<double> value = readWhole<double>(trimmed(text));
   // from_chars also accepts "inf" and "nan", which no spin box value may be.
   if (!value || !std::isfinite(*value)) return std::nullopt;
   return value;
}

double readFloat(const std::string &text) { return parseFloat(text).value_or(0.0); }

std::string formatInt(int value) { return std::to_string(value); }

std::string formatFloat(double value) {
   // The limit comes before the cast, since converting a double beyond the float range is
   // undefined.
   const auto number = static_cast<float>(std::clamp<double>(value, -FLT_MAX, FLT_MAX));
   // Plain decimals read best; only tiny magnitudes take an exponent.
   const auto format = number != 0 && std::fabs(number) < 1e-4f ? std::chars_format::scientific
                                                                 : std::chars_format::fixed;
   // The longest fixed text, -FLT_MAX, takes 40 characters, so the conversion always fits.
   char text[64];
   const auto result = std::to_chars(text, text + sizeof text, number, format);
   return std::string(text, result.ptr);
}

QValidator::State typedFloatState(const QString &text, double limit) {
   // With a limit of 100, "25" is acceptable and "250" intermediate. "1e" is no number yet but
   // matches the pattern below, so typing can go on to "1e1"; "abc" is invalid.
   if (const std::optional<double> value = parseFloat(text.toStdString()))
      return std::fabs(*value) <= limit ? QValidator::Acceptable : QValidator::Intermediate;
   static const QRegularExpression start(R"(^\s*-?\d*\.?\d*([eE][-+]?\d*)?\s*$)");
   return start.match(text).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

std::optional<int> acceptedPort(const QString &text) {
   const std::string typed = text.toStdString();
   const std::optional<int> port = readWhole<int>(trimmed(typed));
   if (!port || !(*port == 0 || (*port >= 49152 && *port <= 65535))) return std::nullopt;
   return port;
}

}  // namespace NV
