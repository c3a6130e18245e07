/*
 * Runs a FuzzyRule node on constant IF and THEN texts and compares the rules it puts out in their
 * printed form. Bad texts must be refused with a message that names the side at fault.
 */
#include <gtest/gtest.h>

#include <string>

#include "nvtest.h"
#include "plugin.h"

using namespace NV;
using namespace NV::test;

namespace {

ParameterSet ruleTexts(const std::string &ifText, const std::string &thenText) {
   return parameters({{"IF", textObject(ifText)}, {"THEN", textObject(thenText)}});
}

}  // namespace

// The colon only separates: pairing is by position. Every frame gets a copy
// of its own, numbered -1.
TEST(FuzzyRuleNode, PairsTheWordsOfItsTexts) {
   const std::string form = "<FuzzyRule \n<Number -1 >\n<Antecedant TEMP HOT >\n<Antecedant HUMIDITY LOW >\n"
                            "<Consequent FAN FAST >\n >\n";
   // Each spelling splits into the same four words, so the printed rule must be the same.
   for (const char *text : {"TEMP:HOT HUMIDITY:LOW", "TEMP HOT HUMIDITY LOW", "TEMP:HOT;HUMIDITY:LOW"}) {
      ToolboxRig rig("FuzzyRule", ruleTexts(text, "FAN:FAST"));
      ObjectRef first = rig.out(0), second = rig.out(1);
      const Vector<ObjectRef> &a = object_cast<Vector<ObjectRef>>(first), &b = object_cast<Vector<ObjectRef>>(second);
      ASSERT_EQ(a.size(), 1u);
      EXPECT_NE(a[0].get(), b[0].get());
      EXPECT_EQ(print(a[0]), form) << text;
      EXPECT_EQ(print(b[0]), form) << text;
   }
}

TEST(FuzzyRuleNode, RefusesTextsThatDoNotPairUp) {
   // Texts without content have their own message, but one made of separators counts as a pairing
   // error. An odd number of words, such as the 3 in "TEMP:HOT HUMIDITY", leaves a variable
   // without its value.
   const std::pair<std::pair<const char *, const char *>, const char *> cases[] = {
       {{"", "FAN:FAST"}, "Antecedant or consequent not specified"},
       {{"TEMP:HOT", ""}, "Antecedant or consequent not specified"},
       {{"TEMP", "FAN:FAST"}, "Use VARIABLE1:VALUE VARIABLE2:VALUE as antecedant"},
       {{"TEMP:HOT HUMIDITY", "FAN:FAST"}, "Use VARIABLE1:VALUE VARIABLE2:VALUE as antecedant"},
       {{": : ::", "FAN:FAST"}, "Use VARIABLE1:VALUE VARIABLE2:VALUE as antecedant"},
       {{"TEMP:HOT", "FAN"}, "Use VARIABLE1:VALUE VARIABLE2:VALUE as consequent"},
   };
   // The lambda builds the rig and asks for no output, so the refusal has to come during
   // construction.
   for (const auto &[texts, message] : cases)
      expectRefused([&] { ToolboxRig rig("FuzzyRule", ruleTexts(texts.first, texts.second)); }, message);
}
