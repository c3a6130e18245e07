/*
 * Holds one IF-THEN rule as two lists of variable and value names, and prints, reads and copies
 * it. The names stay plain text here; FuzzyModel looks them up in its sets when the rule is added
 * and assigns the rule's number then.
 */
#include "FuzzyRule.h"

#include "ObjectParser.h"
#include "Vector.h"
#include "model_text.h"
#include "self_copy.h"

namespace NV {

namespace {

// Puts the separator before each pair except the first, giving for example TEMP IS HOT AND
// HUMIDITY IS LOW; an empty list prints nothing.
void printPairs(std::ostream &out, const FuzzyRule::Pairs &pairs) {
   for (std::size_t i = 0; i < pairs.size(); i++)
      out << (i ? " AND " : "") << pairs[i].first << " IS " << pairs[i].second;
}

}  // namespace

FuzzyRule::FuzzyRule() : BufferedNode("INVALID", ParameterSet()) {}

FuzzyRule::FuzzyRule(int ruleNumber) : BufferedNode("INVALID", ParameterSet()), number(ruleNumber) {}

FuzzyRule::FuzzyRule(std::istream &in) : FuzzyRule() { readFrom(in); }

// Keeps the other rule's name, whereas clone() builds its copy through the number constructor and
// so names it INVALID.
FuzzyRule::FuzzyRule(const FuzzyRule &other)
    : BufferedNode(other.name, ParameterSet()), antecedants(other.antecedants), consequents(other.consequents),
      number(other.number) {}

void FuzzyRule::print_rule(std::ostream &out) const {
   out << "Rule #" << number << " IF ";
   printPairs(out, antecedants);
   out << " THEN ";
   printPairs(out, consequents);
   out << std::endl;
}

void FuzzyRule::calculate(int, int count, Buffer &out) {
   out[count] = selfCopyList(*this);
}

void FuzzyRule::printOn(std::ostream &out) const {
   out << "<FuzzyRule " << std::endl << "<Number " << number << " >" << std::endl;
   for (const auto &[variable, value] : antecedants) out << "<Antecedant " << variable << " " << value << " >" << std::endl;
   for (const auto &[variable, value] : consequents) out << "<Consequent " << variable << " " << value << " >" << std::endl;
   out << " >" << std::endl;
}

// Pairs are appended to the rule's lists, so their order in the text is kept within each part,
// while the two kinds may be mixed.
void FuzzyRule::readFrom(std::istream &in) {
   readItems(in, "FuzzyRule", [&](const std::string &key) {
      if (key == "Number") {
         in >> number;
      } else if (key == "Antecedant" || key == "Consequent") {
         std::string variable = readWord(in);
         std::string value = readWord(in);
         // Checks the stream after both words, so text that ends in the middle of a pair does not
         // add an incomplete one.
         if (in) (key == "Antecedant" ? antecedants : consequents).emplace_back(variable, value);
      } else {
         return false;
      }
      return true;
   });
}

ObjectRef FuzzyRule::clone() {
   auto *copy = new FuzzyRule(number);
   copy->antecedants = antecedants;
   copy->consequents = consequents;
   return ObjectRef(copy);
}

static int dummy_object_type_forFuzzyRule =
    Object::addObjectType<FuzzyRule>("FuzzyRule", new ObjectFactory<FuzzyRule>("FuzzyRule"));

}  // namespace NV
