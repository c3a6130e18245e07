#include "ParameterValues.h"

#include <charconv>
#include <algorithm>
#include <climits>
#include <cmath>

namespace NV {

namespace {

// The text without surrounding blanks, as std::from_chars wants it.
std::string_view trimmed(const std::string &text) {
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

int parameterTypeIndex(const QString &type) { return std::max(0, static_cast<int>(parameterTypes().indexOf(type))); }

bool takesTypeSelector(const std::string &type) { return type == "any" || type == "subnet_param"; }

QStringList choicePieces(const std::string &choices) {
   return QString::fromStdString(choices).split(';', Qt::KeepEmptyParts);
}

int readInt(const std::string &text) {
   const std::optional<long long> value = readWhole<long long>(trimmed(text));
   if (!value) return 0;
   return static_cast<int>(std::clamp<long long>(*value, INT_MIN, INT_MAX));
}

double readFloat(const std::string &text) {
   const double value = readWhole<double>(trimmed(text)).value_or(0.0);
   return std::isfinite(value) ? value : 0.0;
}

std::string formatInt(int value) { return std::to_string(value); }

std::string formatFloat(double value) {
   char text[400];
   const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
   return std::string(text, result.ptr);
}

std::optional<int> acceptedPort(const QString &text) {
   const std::string typed = text.toStdString();
   const std::optional<int> port = readWhole<int>(trimmed(typed));
   if (!port || !(*port == 0 || (*port >= 49152 && *port <= 65535))) return std::nullopt;
   return port;
}

}  // namespace NV
