#include "FuzzyRule.h"

#include "ObjectParser.h"
#include "self_copy.h"
#include "Tokenizer.h"
#include "Vector.h"
#include "text_form.h"

namespace NV {

namespace {

// The pairs of a rule text, refused when its words do not pair up.
FuzzyRule::Pairs pairsOf(const std::string &text, const char *side) {
   Vector<std::string> tokens;
   Vector<char> single, separators;
   separators.assign({' ', ':', ';'});
   string_to_token(tokens, text, single, separators);
   if (tokens.empty() || tokens.size() % 2 != 0)
      throw new GeneralException(std::string("Use VARIABLE1:VALUE VARIABLE2:VALUE as ") + side, __FILE__, __LINE__);
   FuzzyRule::Pairs pairs;
   for (std::size_t i = 0; i < tokens.size(); i += 2) pairs.emplace_back(tokens[i], tokens[i + 1]);
   return pairs;
}

void printPairs(std::ostream &out, const FuzzyRule::Pairs &pairs) {
   for (std::size_t i = 0; i < pairs.size(); i++)
      out << (i ? " AND " : "") << pairs[i].first << " IS " << pairs[i].second;
}

}  // namespace

FuzzyRule::FuzzyRule(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
   ruleID = addOutput("RULE");
   const std::string ifText = object_cast<String>(parameters.get("IF"));
   const std::string thenText = object_cast<String>(parameters.get("THEN"));
   if (ifText.empty() || thenText.empty())
      throw new GeneralException("Antecedant or consequent not specified", __FILE__, __LINE__);
   antecedants = pairsOf(ifText, "antecedant");
   consequents = pairsOf(thenText, "consequent");
}

FuzzyRule::FuzzyRule() : BufferedNode("INVALID", ParameterSet()) {}

FuzzyRule::FuzzyRule(int ruleNumber) : BufferedNode("INVALID", ParameterSet()), number(ruleNumber) {}

FuzzyRule::FuzzyRule(std::istream &in) : FuzzyRule() { readFrom(in); }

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

void FuzzyRule::readFrom(std::istream &in) {
   readFields(in, "FuzzyRule", [&](const std::string &key) {
      if (key == "Number") {
         in >> number;
      } else if (key == "Antecedant" || key == "Consequent") {
         std::string variable = readWord(in);
         std::string value = readWord(in);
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

static int dummy_initializer_forFuzzyRule = Node::addFactory("FuzzyRule", new NodeFactory<FuzzyRule>("FuzzyRule")) +
                                            Node::addXPM("FuzzyRule", nullptr) +
                                            Object::addObjectType<FuzzyRule>("FuzzyRule",
                                                                             new ObjectFactory<FuzzyRule>("FuzzyRule"));

}  // namespace NV
