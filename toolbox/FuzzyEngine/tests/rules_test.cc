/*
 * Checks a rule's two written forms, the sentence for people and the bracketed form that is read
 * back. Most checks print an object and compare text, so number, pairs and their order are covered
 * at once.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "FuzzyRule.h"
#include "nvtest.h"

using namespace NV;

TEST(FuzzyRules, PrintsAndReadsBack) {
   FuzzyRule rule(3);
   rule.add_antecedant("TEMP", "HOT");
   rule.add_antecedant("HUMIDITY", "LOW");
   rule.add_consequent("FAN", "FAST");
   std::ostringstream prose;
   rule.print_rule(prose);
   EXPECT_EQ(prose.str(), "Rule #3 IF TEMP IS HOT AND HUMIDITY IS LOW THEN FAN IS FAST\n");
   const std::string form = test::print(rule);
   EXPECT_EQ(form, "<FuzzyRule \n<Number 3 >\n<Antecedant TEMP HOT >\n<Antecedant HUMIDITY LOW >\n"
                   "<Consequent FAN FAST >\n >\n");
   ObjectRef back = test::parse(form);
   EXPECT_EQ(test::print(back), form);
   // Number alone is enough for a rule, and blanks may stand where printing puts line breaks.
   ObjectRef bare = test::parse("<FuzzyRule <Number 4 > >");
   EXPECT_EQ(test::print(bare), "<FuzzyRule \n<Number 4 >\n >\n");
   // A later Number wins; pairs are appended in the order read.
   ObjectRef mixed = test::parse("<FuzzyRule <Consequent F X > <Number 1 > <Antecedant A B > <Number 2 > >");
   FuzzyRule &m = object_cast<FuzzyRule>(mixed);
   EXPECT_EQ(m.get_rule_number(), 2);
   EXPECT_EQ(m.get_antecedant_part(), (FuzzyRule::Pairs{{"A", "B"}}));
   // Comparing the printed forms shows that a clone keeps the number and both lists.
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
   // Messages are compared whole, so the blank that ends "'>' expected " is part of what reading
   // must throw.
   for (const auto &[form, message] : cases) EXPECT_EQ(test::thrownMessage([&] { test::parse(form); }), message);
}
