/*
 * Tests the fuzzy models directly, without nodes: models are parsed from the fixtures' text forms
 * or filled by hand with add_fuzzy_set and add_fuzzy_rule. Most checks go through two helpers, one
 * that evaluates an input vector and one that reads the activations this evaluation left in the
 * output functions. Because activations live in the model object, they have to be read before its
 * next evaluation. The remaining tests compare exact exception messages, so a change of wording in
 * the models shows up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FuzzyRule.h"
#include "fuzzy_fixtures.h"
#include "min_max_models.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

// A model object built from its parts' text forms.
ObjectRef model(const ModelParts &parts, const std::string &type = "GenericModel") {
   return parse(modelText(type, parts));
}

// The inputs stand in the order of the model's input sets, and the result holds one value per
// output set. It is copied out, so a later evaluation cannot change what a test has kept.
std::vector<float> evaluated(const ObjectRef &m, const std::vector<float> &inputs) {
   Vector<float> in;
   in.assign(inputs.begin(), inputs.end());
   const Vector<float> &out = object_cast<FuzzyModel>(m).evaluate(in);
   return {out.begin(), out.end()};
}

// The activation each output function was left with.
std::vector<float> activations(const ObjectRef &m) {
   // Values are listed by output set, then by function within the set, whether or not a rule
   // fired. A function holding several values would add several entries, so the expected lists
   // also show that each evaluation starts from cleared activations.
   std::vector<float> values;
   for (const ObjectRef &set : object_cast<FuzzyModel>(m).get_output_sets())
      for (const ObjectRef &f : object_cast<FuzzySet>(set).get_member_functions())
         for (float v : object_cast<FuzzyFunction>(f).get_inference_values()) values.push_back(v);
   return values;
}

}  // namespace

TEST(FuzzyModels, TempFanExample) {
   for (const char *type : {"GenericModel", "InferenceModel"}) {
      ObjectRef m = model(tempFan(), type);
      const std::pair<float, float> cases[] = {{15, 50}, {10, 25}, {5, 25}, {40, 0}};
      // At 10 COLD is 1 and HOT is 0, so FAN is SLOW's centroid, 25. At 5 COLD is only 0.5, but a
      // single active term still gives its own centroid. At 40 nothing fires and the output is 0.
      for (const auto &[temp, fan] : cases) EXPECT_FLOAT_EQ(evaluated(m, {temp})[0], fan) << type << " " << temp;
      evaluated(m, {15});
      EXPECT_EQ(activations(m), (std::vector<float>{0.5f, 0.5f}));
      evaluated(m, {5});
      EXPECT_EQ(activations(m), (std::vector<float>{0.5f, 0}));
   }
}

TEST(FuzzyModels, OperatorsRefuseEmptyVectors) {
   GenericModel m;
   Vector<float> none;
   EXPECT_EQ(thrownMessage([&] { m.conjunction(none); }), "Conjunction values vector empty");
   EXPECT_EQ(thrownMessage([&] { m.disjunction(none); }), "Disjunction values vector empty");
   // Without input sets the only rule has nothing to conjoin.
   ModelParts bare{{}, {setText("FAN", {{"SLOW", {0, 25, 50}}})}, {ruleText({}, {{"FAN", "SLOW"}})}};
   EXPECT_EQ(thrownMessage([&] { evaluated(model(bare), {}); }), "Conjunction values vector empty");
   ModelParts noOutputs{{setText("TEMP", {{"COLD", {0, 10, 20}}})}, {}, {ruleText({{"TEMP", "COLD"}}, {})}};
   // A model without output sets is no error: the rule's antecedent is still valid and the result
   // is an empty vector.
   EXPECT_EQ(evaluated(model(noOutputs), {5}), std::vector<float>{});
}

// An output function that no rule names is simply not activated.
TEST(FuzzyModels, UnnamedOutputFunctionIsNotActivated) {
   ModelParts parts = tempFan();
   parts.outputSets[0] =
       setText("FAN", {{"SLOW", {0, 25, 50}}, {"FAST", {50, 75, 100}}, {"TURBO", {100, 150, 200}}});
   ObjectRef m = model(parts);
   // TURBO's activation of 0 gives it no weight in the mean, so the result is the same as without
   // it; its 0 still appears among the activations.
   EXPECT_FLOAT_EQ(evaluated(m, {15})[0], 50);
   EXPECT_EQ(activations(m), (std::vector<float>{0.5f, 0.5f, 0}));
}

// Each antecedent is evaluated on its own set's input, wherever it stands in
// the rule.
TEST(FuzzyModels, AntecedentsReadTheirOwnSetsInput) {
   const std::string speed = setText("SPEED", {{"SLOW", {0, 0, 40, 80}}, {"FAST", {20, 60, 120, 120}}});
   const std::string load = setText("LOAD", {{"LIGHT", {0, 0, 4, 8}}, {"HEAVY", {2, 6, 12, 12}}});
   const std::string power = setText("POWER", {{"LOW", {0, 10, 20}}, {"HIGH", {80, 90, 100}}});
   auto partsWith = [&](bool loadFirst) {
      ModelParts p{{speed, load}, {power}, {}};
      for (const char *s : {"SLOW", "FAST"})
         for (const char *l : {"LIGHT", "HEAVY"}) {
            // Only fast and heavy together ask for HIGH; the other three combinations share LOW,
            // so LOW's activation combines several rules.
            const std::string out = std::string(s) == "FAST" && std::string(l) == "HEAVY" ? "HIGH" : "LOW";
            Pairs ifPart{{"SPEED", s}, {"LOAD", l}};
            if (loadFirst) std::swap(ifPart[0], ifPart[1]);
            p.rules.push_back(ruleText(ifPart, {{"POWER", out}}));
         }
      return p;
   };
   ObjectRef inOrder = model(partsWith(false)), swapped = model(partsWith(true));
   // The inputs are chosen so that a mix-up would show. For {75, 2.5}, FAST and LIGHT are both 1
   // and the output is not 0; reading them the wrong way round would put 75 on LOAD, beyond both
   // its trapezoids, and no rule would fire.
   for (const std::vector<float> &in : {std::vector<float>{75, 2.5f}, {25, 7.5f}, {100, 10}, {60, 4}}) {
      const float expected = evaluated(inOrder, in)[0];
      EXPECT_FLOAT_EQ(evaluated(swapped, in)[0], expected) << in[0] << " " << in[1];
   }
   // Speed 100 and load 10 fire only FAST and HEAVY.
   EXPECT_FLOAT_EQ(evaluated(inOrder, {100, 10})[0], 90);
}

// A rule that leaves out an input places no constraint on it, whatever the
// rule before it saw.
TEST(FuzzyModels, UnnamedInputPlacesNoConstraint) {
   const std::string a = setText("A", {{"LOW", {0, 0, 1, 2}}, {"HIGH", {1, 2, 3, 3}}});
   const std::string b = setText("B", {{"ANY", {0, 0, 10, 10}}});
   const std::string out = setText("OUT", {{"NO", {0, 10, 20}}, {"YES", {80, 90, 100}}});
   ModelParts parts{{a, b}, {out},
                    {ruleText({{"A", "LOW"}, {"B", "ANY"}}, {{"OUT", "NO"}}), ruleText({{"A", "HIGH"}}, {{"OUT", "YES"}})}};
   ObjectRef m = model(parts);
   // B = 20 is outside ANY: the first rule is off, the second still fires.
   EXPECT_FLOAT_EQ(evaluated(m, {2.5f, 20})[0], 90);
   EXPECT_EQ(activations(m), (std::vector<float>{0, 1}));
}

TEST(FuzzyModels, RulesAreBoundWhenAdded) {
   GenericModel m;
   m.add_fuzzy_set(parse(setText("TEMP", {{"COLD", {0, 10, 20}}})), FuzzyModel::FUZZY_INPUT_SET);
   // A second set with a name already in use is accepted, and it counts towards the number of
   // input sets, which is why the antecedent limit below is 2.
   m.add_fuzzy_set(parse(setText("TEMP", {{"HOT", {10, 20, 30}}})), FuzzyModel::FUZZY_INPUT_SET);
   m.add_fuzzy_set(parse(setText("FAN", {{"SLOW", {0, 25, 50}}})), FuzzyModel::FUZZY_OUTPUT_SET);
   EXPECT_EQ(m.find_set_named("FAN", FuzzyModel::FUZZY_OUTPUT_SET)->get_name(), "FAN");
   EXPECT_EQ(m.find_set_named("FAN", FuzzyModel::FUZZY_INPUT_SET), nullptr);
   const std::pair<std::string, std::string> refused[] = {
       {ruleText({{"HUMIDITY", "LOW"}}, {{"FAN", "SLOW"}}), "SET NOT FOUND (HUMIDITY)"},
       {ruleText({{"TEMP", "COLD"}}, {{"SPEED", "SLOW"}}), "SET NOT FOUND (SPEED)"},
       // Both sets are called TEMP: the first answers, and it has no HOT.
       {ruleText({{"TEMP", "HOT"}}, {{"FAN", "SLOW"}}), "CANNOT GET MEMBERSHIP FUNCTION CALLED : HOT"},
       {ruleText({{"TEMP", "COLD"}, {"TEMP", "COLD"}, {"TEMP", "COLD"}}, {{"FAN", "SLOW"}}),
        "RULE 1 HAS 3 ANTECEDENTS FOR 2 INPUT SETS"},
   };
   // All four rules are tried on the same model, so each refusal also has to leave it fit for the
   // next attempt. The rule object itself must stay unnumbered at -1.
   for (const auto &[rule, message] : refused) {
      ObjectRef r = parse(rule);
      EXPECT_EQ(thrownMessage([&] { m.add_fuzzy_rule(r); }), message);
      EXPECT_EQ(object_cast<FuzzyRule>(r).get_rule_number(), -1);
   }
   // A refused rule leaves nothing behind: the next one is still rule 1.
   ObjectRef good = parse(ruleText({{"TEMP", "COLD"}}, {{"FAN", "SLOW"}}));
   m.add_fuzzy_rule(good);
   EXPECT_EQ(object_cast<FuzzyRule>(good).get_rule_number(), 1);
   EXPECT_EQ(m.get_rules().size(), 1u);

   EXPECT_EQ(thrownMessage([&] { m.add_fuzzy_set(parse("<Vector<float> 1 >"), 0); }), "NULL SET");
   EXPECT_EQ(thrownMessage([&] { m.add_fuzzy_set(ObjectRef(), 0); }), "NULL SET");
   // Valid set types are the two constants used above; 2 is neither, and both adding and searching
   // refuse it.
   EXPECT_EQ(thrownMessage([&] { m.add_fuzzy_set(parse(setText("X", {})), 2); }), "UNKNOWN SET TYPE");
   EXPECT_EQ(thrownMessage([&] { m.find_set_named("X", 2); }), "UNKNOWN SET TYPE");
   // Here the exception type is what is expected: a set is not a rule, so the cast fails. The text
   // is not compared.
   thrownText<CastException<FuzzyRule>>([&] { m.add_fuzzy_rule(parse(setText("X", {}))); });
}

TEST(FuzzyModels, RuleCountAndInputLength) {
   // 3 x 2 functions need 6 rules.
   const std::string three = setText("A", {{"X", {0, 1, 2}}, {"Y", {1, 2, 3}}, {"Z", {2, 3, 4}}});
   const std::string two = setText("B", {{"P", {0, 1, 2}}, {"Q", {1, 2, 3}}});
   ModelParts parts{{three, two}, {setText("O", {{"R", {0, 1, 2}}})}, {}};
   // The five rules are identical on purpose: the check counts rules against the product of the
   // input sets' sizes and does not ask whether they cover different combinations.
   for (int i = 0; i < 5; i++) parts.rules.push_back(ruleText({{"A", "X"}, {"B", "P"}}, {{"O", "R"}}));
   ObjectRef m = model(parts);
   EXPECT_EQ(thrownMessage([&] { object_cast<FuzzyModel>(m).verify_rules(); }),
             "NUMBER OF RULES INCORRECT 5 INSTEAD OF 6");
   // A model read from text is not checked, and evaluates.
   EXPECT_EQ(evaluated(m, {0.5f, 0.5f}).size(), 1u);
   for (const std::vector<float> &in : {std::vector<float>{1}, {1, 2, 3}})
      EXPECT_EQ(thrownMessage([&] { evaluated(m, in); }), "NOT ENOUGH INPUT VARIABLES");
   // Without input sets exactly one rule is expected.
   ObjectRef none = model({{}, {setText("O", {{"R", {0, 1, 2}}})}, {}});
   // The product over no input sets is 1, hence the expected count.
   EXPECT_EQ(thrownMessage([&] { object_cast<FuzzyModel>(none).verify_rules(); }),
             "NUMBER OF RULES INCORRECT 0 INSTEAD OF 1");
}

// Every model prints, reads back and prints the same; what was read back,
// and a copy, evaluate the same. Rules are numbered 1 to n in text order.
TEST(FuzzyModels, TextFormsAndCopiesEvaluateAlike) {
   for (const char *type : {"GenericModel", "InferenceModel"}) {
      ObjectRef m = model(serviceTip(overlappingTipTerms()), type);
      const std::string form = print(m);
      // A position of 0 from rfind means that the text starts with this prefix.
      EXPECT_EQ(form.rfind(std::string("<") + type + " \n<InputSet <FuzzySet \n", 0), 0u) << form;
      ObjectRef back = parse(form);
      EXPECT_EQ(back->className(), type);
      EXPECT_EQ(print(back), form);
      ObjectRef copy = m->clone();
      EXPECT_EQ(print(copy), form);
      int number = 1;
      for (const ObjectRef &r : object_cast<FuzzyModel>(back).get_rules())
         EXPECT_EQ(object_cast<FuzzyRule>(r).get_rule_number(), number++);
      // Steps of 1.25 and 2.5 are exact in binary, so both loops do reach 10 and cover 9 x 5 input
      // pairs. Results are compared for exact equality, not within a tolerance: the copies must
      // hold the very same corner values and rules.
      for (float s = 0; s <= 10; s += 1.25f)
         for (float f = 0; f <= 10; f += 2.5f) {
            const float expected = evaluated(m, {s, f})[0];
            EXPECT_EQ(evaluated(back, {s, f})[0], expected);
            EXPECT_EQ(evaluated(copy, {s, f})[0], expected);
         }
   }
}

TEST(FuzzyModels, ReadingRefusesBadForms) {
   const std::pair<std::string, std::string> cases[] = {
       {"<GenericModel x", "GenericModel::readFrom : Parse error: '<' expected"},
       {"<GenericModel <Set " + setText("A", {}) + " > >", "GenericModel::readFrom : unknown argument: Set"},
       {"<InferenceModel <InputSet " + setText("A", {}) + " extra > >",
        "InferenceModel::readFrom : Parse error: '>' expected "},
       {"<GenericModel <InputSet <Vector<float> 1 > > >", "NULL SET"},
       // Sets must come before the rules that name them.
       {"<GenericModel <Rule " + ruleText({{"A", "X"}}, {}) + " > <InputSet " + setText("A", {{"X", {0, 1, 2}}}) + " > >",
        "SET NOT FOUND (A)"},
   };
   // Errors in the form itself carry the class name and readFrom, while a wrong object or an
   // unknown set gives the same message as adding it by hand.
   for (const auto &[form, message] : cases) EXPECT_EQ(thrownMessage([&] { parse(form); }), message) << form;
}
