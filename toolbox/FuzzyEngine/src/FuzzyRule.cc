#include "FuzzyRule.h"

#include "Tokenizer.h"
#include "Vector.h"
#include "node_refusal.h"

namespace NV {

// The rule's node side: its IF and THEN texts, split and paired once. The
// rest of the class lives with the kernels, which register its object type.

namespace {

// The pairs of a rule node's text, refused when its words do not pair up.
FuzzyRule::Pairs pairsOf(Node &node, const std::string &text, const char *side) {
   Vector<std::string> tokens;
   Vector<char> single, separators;
   separators.assign({' ', ':', ';'});
   string_to_token(tokens, text, single, separators);
   if (tokens.empty() || tokens.size() % 2 != 0)
      refuseFor(node, std::string("Use VARIABLE1:VALUE VARIABLE2:VALUE as ") + side);
   FuzzyRule::Pairs pairs;
   for (std::size_t i = 0; i < tokens.size(); i += 2) pairs.emplace_back(tokens[i], tokens[i + 1]);
   return pairs;
}

}  // namespace

FuzzyRule::FuzzyRule(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
   ruleID = addOutput("RULE");
   const std::string ifText = object_cast<String>(parameters.get("IF"));
   const std::string thenText = object_cast<String>(parameters.get("THEN"));
   if (ifText.empty() || thenText.empty())
      refuseFor(*this, "Antecedant or consequent not specified");
   antecedants = pairsOf(*this, ifText, "antecedant");
   consequents = pairsOf(*this, thenText, "consequent");
}

static int dummy_initializer_forFuzzyRule =
    Node::addFactory("FuzzyRule", new NodeFactory<FuzzyRule>("FuzzyRule")) + Node::addXPM("FuzzyRule", nullptr);

}  // namespace NV
