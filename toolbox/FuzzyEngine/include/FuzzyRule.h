#ifndef NV_FUZZY_RULE_H
#define NV_FUZZY_RULE_H

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "BufferedNode.h"

namespace NV {

// IF antecedents THEN consequents, each a list of (variable, value) pairs
// naming a fuzzy set and one of its functions. A model resolves the names
// and numbers the rule; as a node it outputs a copy on "RULE" at every frame.
class FuzzyRule : public BufferedNode {
 public:
   using Pairs = std::vector<std::pair<std::string, std::string>>;

 private:
   Pairs antecedants;
   Pairs consequents;
   int number = -1;
   int ruleID = -1;

 public:
   // Parameters "IF" and "THEN" (string), both required: words paired in
   // order, split at blanks, colons and semicolons.
   FuzzyRule(std::string nodeName, const ParameterSet &params);
   FuzzyRule();
   explicit FuzzyRule(int ruleNumber);
   explicit FuzzyRule(std::istream &in);
   FuzzyRule(const FuzzyRule &other);

   Pairs &get_antecedant_part() { return antecedants; }
   Pairs &get_consequent_part() { return consequents; }
   int get_rule_number() const { return number; }
   void set_rule_number(int ruleNumber) { number = ruleNumber; }
   void add_antecedant(const std::string &variable, const std::string &value) {
      antecedants.emplace_back(variable, value);
   }
   void add_consequent(const std::string &variable, const std::string &value) {
      consequents.emplace_back(variable, value);
   }
   // "Rule #n IF V IS X AND ... THEN W IS Y ..." on one line.
   void print_rule(std::ostream &out) const;

   void calculate(int output_id, int count, Buffer &out) override;
   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
   ObjectRef clone() override;
};

}  // namespace NV

#endif
