/*
 * Checks the helper functions that choose an editor for a parameter, convert its stored text to
 * numbers and back, and validate typed floats, ports and help addresses. The tests are mainly
 * tables that put malformed and boundary input beside good input, so they also fix what each
 * helper falls back to. The default locale is the one piece of shared state: the number test
 * changes it and has to restore it.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <cfloat>
#include <climits>

#include "ParameterValues.h"
#include "QtHelpBrowser.h"

using namespace NV;

TEST(ParameterValues, EditorKindFollowsTypeAndChoices) {
   // The type is matched exactly, including case, so "Int" gets a plain line. Choices matter for
   // "string" alone: one semicolon is enough to make a choice, whereas "any" with "a;b" remains a
   // line.
   const struct {
      const char *type;
      const char *choices;
      ValueEditor editor;
   } cases[] = {
       {"string", "plain", ValueEditor::Line},  {"string", "a;b;", ValueEditor::Choice},
       {"string", ";", ValueEditor::Choice},    {"bool", "true", ValueEditor::Bool},
       {"int", "3", ValueEditor::Int},          {"float", "0.5", ValueEditor::Float},
       {"any", "a;b", ValueEditor::Line},       {"object", "<int 1 >", ValueEditor::Line},
       {"subnet_param", "X", ValueEditor::Line}, {"Int", "3", ValueEditor::Line},
       {"Vector<float>", "", ValueEditor::Line},
   };
   for (const auto &c : cases) EXPECT_EQ(editorFor(c.type, c.choices), c.editor) << c.type << " " << c.choices;
}

TEST(ParameterValues, TypeSelectorOffersSixTypes) {
   EXPECT_EQ(parameterTypes(), (QStringList{"int", "string", "float", "bool", "object", "subnet_param"}));
   // Unknown names fall back to 0, which is also the index of "int", so the index alone does not
   // tell whether a type was recognised.
   const std::pair<const char *, int> cases[] = {{"int", 0},    {"float", 2}, {"subnet_param", 5},
                                                 {"any", 0},    {"Float", 0}, {"", 0}};
   for (const auto &[type, index] : cases) EXPECT_EQ(parameterTypeIndex(type), index) << type;
   // "any" takes the selector although it is not one of the six types offered; a parameter already
   // fixed to "int" does not.
   EXPECT_TRUE(takesTypeSelector("any"));
   EXPECT_TRUE(takesTypeSelector("subnet_param"));
   EXPECT_FALSE(takesTypeSelector("int"));
   EXPECT_FALSE(takesTypeSelector("Any"));
}

TEST(ParameterValues, ChoicePiecesKeepEmptyOnes) {
   // Each semicolon separates two pieces, so "a;b;" gives three, the last one empty.
   EXPECT_EQ(choicePieces("a;b;"), (QStringList{"a", "b", ""}));
   EXPECT_EQ(choicePieces(";x"), (QStringList{"", "x"}));
   EXPECT_EQ(choicePieces("one"), (QStringList{"one"}));
}

// Whatever the user's locale, stored numbers are read and written in the
// C locale, and a written float reads back as the same number.
TEST(ParameterValues, NumbersReadAndWriteInTheCLocale) {
   const QLocale before;
   // German writes a decimal comma, so a conversion that used the default locale would read "2,5"
   // as 2.5 and fail below.
   QLocale::setDefault(QLocale(QLocale::German));
   // Spaces around the number are accepted, but any other leftover turns the whole text into 0:
   // "12abc" is not 12. Values beyond int are clamped to its nearest end instead of becoming 0.
   const std::pair<const char *, int> ints[] = {{"42", 42},          {" -7 ", -7},   {"abc", 0},
                                                {"12abc", 0},        {"1.5", 0},     {"", 0},
                                                {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
   for (const auto &[text, value] : ints) EXPECT_EQ(readInt(text), value) << text;
   // "nan" and "inf" read as 0, the same as text that is no number.
   const std::pair<const char *, double> floats[] = {{"0.001", 0.001}, {"1e3", 1000}, {"2,5", 0},
                                                     {"x", 0},         {"nan", 0},    {"inf", 0}};
   for (const auto &[text, value] : floats) EXPECT_EQ(readFloat(text), value) << text;
   // The shortest text that reads back as the same float; only tiny
   // magnitudes take an exponent.
   const std::pair<double, const char *> written[] = {
       {0.5, "0.5"},         {0.1, "0.1"},         {-2.25, "-2.25"},    {1000000, "1000000"},
       {0.001, "0.001"},     {0, "0"},             {0.125, "0.125"},    {1e-5, "1e-05"},
       {123456.7, "123456.7"}, {1.0 / 3, "0.33333334"}, {0.0001, "0.0001"}, {-2.5e-7, "-2.5e-07"}};
   // 1.0 / 3 is written as 0.33333334: those digits identify the float again, though not the
   // double. Between 0.0001 and 1e-5 the notation changes to an exponent.
   for (const auto &[value, text] : written) EXPECT_EQ(formatFloat(value), text) << value;
   EXPECT_EQ(static_cast<float>(readFloat(formatFloat(-1e300))), -FLT_MAX);  // beyond float: its largest
   // Both sides are narrowed to float, since the written text keeps no more precision than that.
   for (double value : {0.1 + 0.2, 1.0 / 3, 123456.789, 7.654321e-9, -999999.94})
      EXPECT_EQ(static_cast<float>(readFloat(formatFloat(value))), static_cast<float>(value)) << value;
   EXPECT_EQ(formatInt(-20000000), "-20000000");
   // The default locale belongs to the whole process, so later tests would otherwise run in
   // German. The checks above do not abort on failure, so this line is still reached.
   QLocale::setDefault(before);
}

TEST(ParameterValues, TypedFloatsAreNumbersWithinTheLimit) {
   // Intermediate covers text that more typing could complete, such as "1e-" on the way to "1e-5",
   // and numbers whose magnitude is over the limit. Invalid is for text that cannot become a
   // number. The limit itself is still acceptable: 1000000 passes and 1000001 does not.
   const std::pair<const char *, QValidator::State> cases[] = {
       {"0.125", QValidator::Acceptable},   {"-3", QValidator::Acceptable},      {"1e-5", QValidator::Acceptable},
       {".5", QValidator::Acceptable},      {"2.", QValidator::Acceptable},      {"1E+3", QValidator::Acceptable},
       {"1000000", QValidator::Acceptable}, {"1000001", QValidator::Intermediate}, {"-2e6", QValidator::Intermediate},
       {"", QValidator::Intermediate},      {"-", QValidator::Intermediate},     {".", QValidator::Intermediate},
       {"1e", QValidator::Intermediate},    {"1e-", QValidator::Intermediate},   {"abc", QValidator::Invalid},
       {"1,5", QValidator::Invalid},        {"1e5x", QValidator::Invalid},       {"--1", QValidator::Invalid},
       {"inf", QValidator::Invalid},        {"nan", QValidator::Invalid},        {"0x10", QValidator::Invalid},
   };
   for (const auto &[text, state] : cases) EXPECT_EQ(typedFloatState(text, 1000000), state) << text;
}

TEST(ParameterValues, PortsAreZeroOrPrivate) {
   // Besides 0, the range is 49152 to 65535 with both ends included, so 49151 and 65536 have no
   // value. Surrounding spaces pass, but a plus sign or an exponent does not.
   const std::pair<const char *, std::optional<int>> cases[] = {
       {"0", 0},           {"49152", 49152},      {"65535", 65535}, {" 50000 ", 50000},
       {"49151", {}},      {"65536", {}},         {"-1", {}},       {"1", {}},
       {"abc", {}},        {"", {}},              {"5e4", {}},      {"+50000", {}},
   };
   for (const auto &[text, port] : cases) EXPECT_EQ(acceptedPort(text), port) << text;
}

TEST(ParameterValues, HelpPageAddressEndsWithTheType) {
   EXPECT_EQ(helpPageUrl("http://127.0.0.1:8080/wiki?page=", "Save").toString(),
             "http://127.0.0.1:8080/wiki?page=Save");
   // The type is percent-encoded, so an ampersand in it cannot begin another query parameter.
   // FullyEncoded keeps the escapes visible for the comparison.
   EXPECT_EQ(helpPageUrl("http://127.0.0.1/w?p=", "a b&c").toString(QUrl::FullyEncoded),
             "http://127.0.0.1/w?p=a%20b%26c");
   // Without a base address the result is an invalid URL, which a caller can test for.
   EXPECT_FALSE(helpPageUrl("", "Save").isValid());
}
