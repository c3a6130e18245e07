/*
 * Runs the function, set and model nodes one at a time in OneNodeRig, which feeds each input from
 * a list of frames and returns an output by frame and output index. The tests look at object
 * identity and leftover state: outputs must be fresh copies, inputs must stay untouched, and reset
 * must drop the frames kept. For the model nodes, output 0 is the result and output 1 the model;
 * InferenceModel also gives its activated sets as output 2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FuzzyRule.h"
#include "TriangularFunction.h"
#include "fuzzy_fixtures.h"
#include "min_max_models.h"
#include "nvtest.h"
#include "one_node_rig.h"

using namespace NV;
using namespace NV::test;

namespace {

// The kernel tests hold the value classes but not the plug-in's node
// registrations: the node types driven here are registered for them.
template <class T>
int nodeType(const char *type) {
   return Node::addFactory(type, new NodeFactory<T>(type));
}
// Initialising this constant is what registers the four node types, before a test can build a rig
// with them. The sum only joins the calls into one initialiser.
const int registered = nodeType<TriangularFunction>("TriangularFunction") + nodeType<FuzzySet>("FuzzySet") +
                       nodeType<GenericModel>("GenericModel") + nodeType<InferenceModel>("InferenceModel");

// A model node of type fed with the parts and one input frame per count.
OneNodeRig modelRig(const std::string &type, const ModelParts &parts, const std::vector<std::vector<float>> &inputs) {
   std::vector<ObjectRef> frames;
   for (const std::vector<float> &in : inputs) frames.push_back(floats(in));
   return OneNodeRig(type, ParameterSet(),
                     {{"RULES", {parse(listText(parts.rules))}},
                      {"ANTECEDENT_SETS", {parse(listText(parts.inputSets))}},
                      {"CONSEQUENT_SETS", {parse(listText(parts.outputSets))}},
                      {"INPUT", frames}});
}

const Vector<ObjectRef> &listOf(const ObjectRef &o) { return object_cast<Vector<ObjectRef>>(o); }

}  // namespace

TEST(FuzzyNodes, FunctionNodesOutputFreshCopies) {
   OneNodeRig rig("TriangularFunction", parameters({{"A", floatObject(0)}, {"B", floatObject(1)},
                                                    {"C", floatObject(2)}, {"NAME", textObject("T")}}));
   ObjectRef first = rig.out(0), second = rig.out(1);
   ASSERT_EQ(listOf(first).size(), 1u);
   ObjectRef a = listOf(first)[0], b = listOf(second)[0];
   EXPECT_NE(a.get(), b.get());
   EXPECT_EQ(print(a), print(b));
   // Marking the first frame's function shows whether state is shared: neither the frame already
   // fetched nor one computed afterwards may carry the 0.5.
   object_cast<FuzzyFunction>(a).push_inference_value(0.5f);
   EXPECT_TRUE(object_cast<FuzzyFunction>(b).get_inference_values().empty());
   EXPECT_TRUE(object_cast<FuzzyFunction>(ObjectRef(listOf(rig.out(2))[0])).get_inference_values().empty());

   // Parameters are required and typed.
   const std::string missing =
       thrownText([] { OneNodeRig("TriangularFunction", parameters({{"A", floatObject(0)}})); });
   // The exception comes from building the rig, before a frame is asked for. A is present, so the
   // text has to mention B.
   EXPECT_NE(missing.find("B"), std::string::npos) << missing;
   const std::string mistyped = thrownText([] {
      OneNodeRig("TriangularFunction", parameters({{"A", intObject(0)}, {"B", floatObject(1)}, {"C", floatObject(2)},
                                                   {"NAME", textObject("T")}}));
   });
   // An int for A is refused and not converted to float.
   EXPECT_NE(mistyped.find("Cast error"), std::string::npos) << mistyped;
}

TEST(FuzzyNodes, SetNodeCopiesWhatArrives) {
   ObjectRef functions = parse(listText({shapeText({"A", {0, 1, 2, 3}}), shapeText({"B", {0, 1, 2}})}));
   OneNodeRig rig("FuzzySet", parameters({{"NAME", textObject("S")}}), {{"FUNCTIONS", {functions, parse(listText({}))}}});
   ObjectRef set = listOf(rig.out(0))[0];
   FuzzySet &s = object_cast<FuzzySet>(set);
   ASSERT_EQ(s.get_function_count(), 2);
   EXPECT_EQ(s.get_member_functions()[0]->className(), "TrapezoidalFunction");
   // The set must hold its own function objects, so that activations pushed into it cannot reach
   // the list that arrived.
   EXPECT_NE(s.get_member_functions()[0].get(), listOf(functions)[0].get());
   // An empty function list is valid input and gives a set of size 0.
   EXPECT_EQ(print(listOf(rig.out(1))[0]), "<FuzzySet \n<Name S >\n<Size 0 >\n >\n");
}

TEST(FuzzyNodes, InferenceModelOutputsActivatedSets) {
   OneNodeRig rig = modelRig("InferenceModel", tempFan(), {{15}, {5}});
   EXPECT_EQ(rig.frame(0, 0), std::vector<float>{50});
   for (const auto &[count, activations] : {std::pair<int, std::vector<float>>{0, {0.5f, 0.5f}}, {1, {0.5f, 0}}}) {
      // The variable sets keeps the list alive while fan refers into it, as the ObjectRef made for
      // the cast is gone after that statement.
      ObjectRef sets = rig.out(count, 2);
      ASSERT_EQ(listOf(sets).size(), 1u);
      FuzzySet &fan = object_cast<FuzzySet>(ObjectRef(listOf(sets)[0]));
      EXPECT_EQ(fan.get_name(), "FAN");
      std::vector<float> got;
      for (const ObjectRef &f : fan.get_member_functions())
         got.push_back(object_cast<FuzzyFunction>(f).get_inference_values().at(0));
      EXPECT_EQ(got, activations) << count;
   }
}

// The model node leaves its inputs as they were, and its MODEL output
// evaluates again to its OUTPUT.
TEST(FuzzyNodes, ModelNodeWorksOnCopies) {
   ModelParts parts = serviceTip(overlappingTipTerms());
   ObjectRef rules = parse(listText(parts.rules));
   OneNodeRig rig("GenericModel", ParameterSet(),
                  {{"RULES", {rules}},
                   {"ANTECEDENT_SETS", {parse(listText(parts.inputSets))}},
                   {"CONSEQUENT_SETS", {parse(listText(parts.outputSets))}},
                   {"INPUT", {floats({3, 7})}}});
   // Service 3 is LOW 2/3 and MID 1/3, food 7 is MID 1/3 and HIGH 2/3. T2 gets 2/3, T1 and T3 get
   // 1/3 each, so several overlapping terms take part in the result.
   const std::vector<float> out = rig.frame(0, 0);
   ObjectRef model = rig.out(0, 1);
   // Adding a rule to a model numbers it from 1, so -1 here shows that the node added copies of
   // the rules.
   for (const ObjectRef &r : listOf(rules)) EXPECT_EQ(object_cast<FuzzyRule>(r).get_rule_number(), -1);
   Vector<float> in;
   in.assign({3, 7});
   EXPECT_EQ(object_cast<FuzzyModel>(model).evaluate(in), out);
}

TEST(FuzzyNodes, ModelErrorsAreChained) {
   ModelParts parts = tempFan();
   parts.rules.pop_back();
   // TEMP has two functions but only one rule is left. Building the rig succeeds; the node checks
   // the rule count when its output is first asked for.
   OneNodeRig rig = modelRig("GenericModel", parts, {{15}});
   const std::string text = thrownText([&] { rig.out(0); });
   EXPECT_NE(text.find("NUMBER OF RULES INCORRECT 1 INSTEAD OF 2"), std::string::npos) << text;
   EXPECT_NE(text.find("Exception caught while processing FuzzyModel"), std::string::npos) << text;
   EXPECT_NE(text.find("Exception caught in BufferedNode::getOutput"), std::string::npos) << text;
}

// Nodes inside an iterator are reset at every outer frame: a model or set
// node then computes its frames again instead of serving old ones.
TEST(FuzzyNodes, ResetForgetsTheFramesKept) {
   ObjectRef functions = parse(listText({shapeText({"A", {0, 1, 2}})}));
   OneNodeRig set("FuzzySet", parameters({{"NAME", textObject("S")}}), {{"FUNCTIONS", {functions}}});
   set.out(0);
   set.reset();
   set.out(0);
   // One pull per computation: if the frame had survived the reset, the second request would be
   // served from it and the count would stay at 1.
   EXPECT_EQ(set.source("FUNCTIONS").pulls(), 2);

   OneNodeRig model = modelRig("GenericModel", tempFan(), {{15}});
   model.out(0);
   model.reset();
   model.out(0);
   EXPECT_EQ(model.source("INPUT").pulls(), 2);
}
