#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "FuzzyRule.h"
#include "nvtest.h"
#include "one_node_rig.h"

using namespace NV;

namespace {

FuzzyRule ruleNode(const std::string &ifText, const std::string &thenText) {
   return FuzzyRule("rule", test::parameters({{"IF", test::textObject(ifText)}, {"THEN", test::textObject(thenText)}}));
}

}  // namespace

TEST(FuzzyRules, NodeParsesItsTexts) {
   const FuzzyRule::Pairs expected{{"TEMP", "HOT"}, {"HUMIDITY", "LOW"}};
   for (const char *text : {"TEMP:HOT HUMIDITY:LOW", "TEMP HOT HUMIDITY LOW", "TEMP:HOT;HUMIDITY:LOW"}) {
      FuzzyRule rule = ruleNode(text, "FAN:FAST");
      EXPECT_EQ(rule.get_antecedant_part(), expected) << text;
      EXPECT_EQ(rule.get_consequent_part(), (FuzzyRule::Pairs{{"FAN", "FAST"}}));
      EXPECT_EQ(rule.get_rule_number(), -1);
   }
   const std::pair<std::pair<const char *, const char *>, const char *> cases[] = {
       {{"", "FAN:FAST"}, "Antecedant or consequent not specified"},
       {{"TEMP:HOT", ""}, "Antecedant or consequent not specified"},
       {{"TEMP", "FAN:FAST"}, "Use VARIABLE1:VALUE VARIABLE2:VALUE as antecedant"},
       {{"TEMP:HOT HUMIDITY", "FAN:FAST"}, "Use VARIABLE1:VALUE VARIABLE2:VALUE as antecedant"},
       {{": : ::", "FAN:FAST"}, "Use VARIABLE1:VALUE VARIABLE2:VALUE as antecedant"},
       {{"TEMP:HOT", "FAN"}, "Use VARIABLE1:VALUE VARIABLE2:VALUE as consequent"},
   };
   for (const auto &[texts, message] : cases)
      EXPECT_EQ(test::thrownMessage([&] { ruleNode(texts.first, texts.second); }), message);
}

TEST(FuzzyRules, PrintsAndReadsBack) {
   FuzzyRule rule = ruleNode("TEMP:HOT HUMIDITY:LOW", "FAN:FAST");
   rule.set_rule_number(3);
   std::ostringstream prose;
   rule.print_rule(prose);
   EXPECT_EQ(prose.str(), "Rule #3 IF TEMP IS HOT AND HUMIDITY IS LOW THEN FAN IS FAST\n");
   const std::string form = test::print(rule);
   EXPECT_EQ(form, "<FuzzyRule \n<Number 3 >\n<Antecedant TEMP HOT >\n<Antecedant HUMIDITY LOW >\n"
                   "<Consequent FAN FAST >\n >\n");
   ObjectRef back = test::parse(form);
   EXPECT_EQ(test::print(back), form);
   ObjectRef bare = test::parse("<FuzzyRule <Number 4 > >");
   EXPECT_EQ(test::print(bare), "<FuzzyRule \n<Number 4 >\n >\n");
   // A later Number wins; pairs are appended in the order read.
   ObjectRef mixed = test::parse("<FuzzyRule <Consequent F X > <Number 1 > <Antecedant A B > <Number 2 > >");
   FuzzyRule &m = object_cast<FuzzyRule>(mixed);
   EXPECT_EQ(m.get_rule_number(), 2);
   EXPECT_EQ(m.get_antecedant_part(), (FuzzyRule::Pairs{{"A", "B"}}));
   ObjectRef copy = m.clone();
   EXPECT_EQ(test::print(copy), test::print(mixed));
}

TEST(FuzzyRules, ReadingRefusesBadForms) {
   const std::pair<const char *, const char *> cases[] = {
       {"<FuzzyRule <Number 1 > x", "FuzzyRule::readFrom : Parse error: '<' expected"},
       {"<FuzzyRule <Weight 1 > >", "FuzzyRule::readFrom : unknown argument: Weight"},
       {"<FuzzyRule <Number one > >", "FuzzyRule::readFrom : Parse error trying to build Number"},
       // A single word takes ">" as its value; the next word is then wrong.
       {"<FuzzyRule <Antecedant TEMP >\n<Consequent FAN FAST > >", "FuzzyRule::readFrom : Parse error: '>' expected "},
   };
   for (const auto &[form, message] : cases) EXPECT_EQ(test::thrownMessage([&] { test::parse(form); }), message);
}
