/*
 * Tests the fuzzy nodes from the outside: documents are built as text and run, and the checks look
 * at exit codes, printed text and saved frames. A model shows just its defuzzified numbers, so the
 * helpers here build small models whose output can be solved for a single degree, centroid or
 * area. The remaining tests cover complete models, error messages, and the text forms that rule,
 * function and set nodes produce.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fuzzy_documents.h"

using namespace NV::test;

namespace {

// The first value of every saved frame.
std::vector<float> firstValues(const DocumentRun &run) {
   std::vector<float> values;
   // An empty frame becomes -1, which keeps the list aligned with the frames.
   for (const std::vector<float> &frame : savedFrames(run)) values.push_back(frame.empty() ? -1 : frame[0]);
   return values;
}

// Its degree is 1 from -99 up to, but not including, 99, which covers the inputs used by the
// helpers, so a rule on ONE fires fully.
const Shape kOne{"ONE", {-100, -99, 99, 100}};

// Degrees of shape at each x, read back from a document: S fires P (centroid
// 1) and ONE fires Q (centroid 0), both of area 1, so the output is d/(d+1).
std::vector<float> degreesInDocument(const Shape &shape, const std::vector<float> &xs) {
   // X holds two functions, so the model needs exactly two rules to pass its rule count check.
   const ModelParts parts{{setText("X", {shape, kOne})},
                          {setText("Y", {{"P", {0, 1, 2}}, {"Q", {-1, 0, 1}}})},
                          {ruleText({{"X", shape.name}}, {{"Y", "P"}}), ruleText({{"X", "ONE"}}, {{"Y", "Q"}})}};
   std::vector<std::vector<float>> frames;
   for (float x : xs) frames.push_back({x});
   const DocumentRun run = runModel("GenericModel", parts, frames);
   EXPECT_EQ(run.exitCode, 0) << run.err;
   std::vector<float> degrees;
   // Solves out = d / (d + 1) for d. A degree of 0.5 gives out = 0.5 / 1.5 = 1/3, and (1/3) /
   // (2/3) is 0.5 again. As d is at most 1, out stays at or below 0.5 and the divisor cannot reach
   // 0.
   for (float out : firstValues(run)) degrees.push_back(out / (1 - out));
   return degrees;
}

// The centroid of shape and its area at height h, read back from a document:
// the output set holds shape and R (area 1, centroid 1001); A fires shape at
// h, ONE fires R fully.
std::pair<float, float> centroidAndAreaInDocument(const Shape &shape, float h) {
   // With a single function in the output set, the weighted mean is that function's centroid
   // whatever its area.
   const ModelParts alone{{setText("X", {kOne})}, {setText("Y", {shape})}, {ruleText({{"X", "ONE"}}, {{"Y", shape.name}})}};
   const DocumentRun centroidRun = runModel("GenericModel", alone, {{0}});
   EXPECT_EQ(centroidRun.exitCode, 0) << centroidRun.err;
   const float g = firstValues(centroidRun).at(0);
   // A rises from 0 at x = 0 to 1 at x = 1, so for h up to 1 the input h itself is the degree, and
   // thus the height, at which shape fires.
   const ModelParts pair{{setText("X", {{"A", {0, 1, 2}}, kOne})},
                         {setText("Y", {shape, {"R", {1000, 1001, 1002}}})},
                         {ruleText({{"X", "A"}}, {{"Y", shape.name}}), ruleText({{"X", "ONE"}}, {{"Y", "R"}})}};
   const DocumentRun areaRun = runModel("GenericModel", pair, {{h}});
   EXPECT_EQ(areaRun.exitCode, 0) << areaRun.err;
   const float out = firstValues(areaRun).at(0);
   // Solves out = (area * g + 1001) / (area + 1) for the area. With area 2 and g 1.5, out is 1004
   // / 3, and 666.33 / 333.17 gives 2. R lies far to the right, which keeps out well away from g
   // for the small shapes tested.
   return {g, (1001 - out) / (out - g)};
}

}  // namespace

TEST(FuzzyDocuments, ShapeDegrees) {
   struct Case {
      Shape shape;
      std::vector<float> xs, degrees;
   };
   // Besides slopes and plateaus, the rows cover points outside the shape, both outer corners, and
   // shapes whose left edge is vertical, where x = 0 must give 1 and not a division by zero.
   const Case cases[] = {
       {{"T", {0, 1, 2, 3}}, {0, 0.5f, 1, 2, 2.5f, 3, -1, 4}, {0, 0.5f, 1, 1, 0.5f, 0, 0, 0}},
       {{"T", {0, 0, 2, 3}}, {0}, {1}},
       {{"T", {0, 1, 2}}, {0, 1, 1.5f, 2}, {0, 1, 0.5f, 0}},
       {{"T", {0, 0, 2}}, {0, 1}, {1, 0.5f}},
   };
   for (const Case &c : cases) {
      const std::vector<float> got = degreesInDocument(c.shape, c.xs);
      // Stops the test on a length mismatch, since the loop indexes both lists by the same
      // position.
      ASSERT_EQ(got.size(), c.degrees.size());
      for (std::size_t i = 0; i < got.size(); i++)
         EXPECT_NEAR(got[i], c.degrees[i], 1e-5) << c.shape.points.size() << " corners, x " << c.xs[i];
   }
}

TEST(FuzzyDocuments, ShapeAreasAndCentroids) {
   struct Case {
      Shape shape;
      float h, centroid, area;
   };
   // The first two rows differ just in height: the area halves from 2 to 1 while the centroid
   // stays at 1.5. The last, lopsided triangle has pieces at 2/3 and 5/3 with weights 1 and 2, so
   // its centroid is (2/3 + 10/3) / 3 = 4/3.
   const Case cases[] = {
       {{"T", {0, 1, 2, 3}}, 1, 1.5f, 2},
       {{"T", {0, 1, 2, 3}}, 0.5f, 1.5f, 1},
       {{"T", {0, 1, 4, 6}}, 1, 25.0f / 9, 4.5f},
       {{"T", {0, 1, 2}}, 0.5f, 1, 0.5f},
       {{"T", {0, 1, 3}}, 1, 4.0f / 3, 1.5f},
   };
   for (const Case &c : cases) {
      const auto [centroid, area] = centroidAndAreaInDocument(c.shape, c.h);
      EXPECT_NEAR(centroid, c.centroid, 1e-5) << c.shape.points.size() << " corners";
      // The area is solved from outputs in the hundreds, where float steps are coarser than near
      // 1, so the tolerance is wider than for the centroid.
      EXPECT_NEAR(area, c.area, 1e-3) << c.shape.points.size() << " corners at height " << c.h;
   }
}

TEST(FuzzyDocuments, TempFanExample) {
   // Both model types must agree on the plain output, since InferenceModel adds an output but
   // leaves the base calculation as it is.
   for (const char *type : {"GenericModel", "InferenceModel"}) {
      const DocumentRun run = runModel(type, tempFan(), {{15}, {10}, {5}, {40}});
      ASSERT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(savedFrames(run), (std::vector<std::vector<float>>{{50}, {25}, {25}, {0}})) << type;
   }
   // The execution node gives the model node's outputs.
   const DocumentRun exec = runModel("InferenceModel", tempFan(), {{15}, {10}, {5}, {40}}, "OUTPUT", true);
   ASSERT_EQ(exec.exitCode, 0) << exec.err;
   EXPECT_EQ(savedFrames(exec), (std::vector<std::vector<float>>{{50}, {25}, {25}, {0}}));
   // The output sets come out as sets.
   const DocumentRun sets = runModel("InferenceModel", tempFan(), {{15}}, "OUTPUT_SETS");
   ASSERT_EQ(sets.exitCode, 0) << sets.err;
   std::string saved;
   for (const std::string &line : sets.saved) saved += line + "\n";
   // Searching backwards from position 0 can match just at the start, so this checks that the
   // saved text begins with the list and the FAN set.
   EXPECT_EQ(saved.rfind("<Vector<ObjectRef> <FuzzySet \n<Name FAN >\n<Size 2 >\n", 0), 0u) << saved;
   EXPECT_EQ(occurrences(saved, "<FuzzySet"), 1) << saved;
}

// The bundled example: variables of three functions each and three rules,
// their lists given as text by Constant nodes.
TEST(FuzzyDocuments, FanExampleRunsWithSeveralFunctionsAndRules) {
   const DocumentRun run = runRunner(NORVANE_EXAMPLES_DIR "/fuzzy-fan.n");
   ASSERT_EQ(run.exitCode, 0) << run.err;
   std::vector<float> speeds;
   std::istringstream lines(run.out);
   for (std::string line; std::getline(lines, line);) {
      const std::vector<float> frame = numbersIn(line);
      // Must stop the test here, because the next line reads the first number of the frame.
      ASSERT_EQ(frame.size(), 1u) << line;
      speeds.push_back(frame[0]);
   }
   // The result has six entries for five temperatures, the last value being repeated. The speeds
   // are multiples of 12.5, which floats hold exactly, so they can be compared without a
   // tolerance.
   EXPECT_EQ(speeds, (std::vector<float>{25, 37.5, 50, 62.5, 75, 75})) << "each temperature, then the last again";
}

TEST(FuzzyDocuments, ModelErrors) {
   // Dropping one of the two rules breaks the rule count, which must equal the number of input
   // function combinations.
   ModelParts fewRules = tempFan();
   fewRules.rules.pop_back();
   const struct {
      ModelParts parts;
      std::vector<float> input;
      const char *message;
   } cases[] = {
       {fewRules, {15}, "NUMBER OF RULES INCORRECT 1 INSTEAD OF 2"},
       {tempFan(), {15, 1}, "NOT ENOUGH INPUT VARIABLES"},
       {tempFan(), {}, "NOT ENOUGH INPUT VARIABLES"},
   };
   // An input that is too long and one that is empty give the same message, because evaluate tests
   // for any difference in length. Both the original message and the context added by calculate
   // must reach the error output.
   for (const auto &c : cases) {
      const DocumentRun run = runModel("GenericModel", c.parts, {c.input});
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("Exception caught while processing FuzzyModel"), std::string::npos) << run.err;
   }
}

// A rule node splits its texts as the tokenizer does, and the copy it
// outputs prints its pairs.
TEST(FuzzyDocuments, RuleNodesTokenizeTheirTexts) {
   // The printed order is fixed: antecedents first, then consequents, each in the order given, so
   // one expected text serves all the spellings below.
   const std::string pairs = "<Antecedant TEMP HOT >\n<Antecedant HUMIDITY LOW >\n<Consequent FAN FAST >\n";
   // Colons, semicolons and spaces all separate words, and runs of them count as one. The leading
   // and trailing colons in the THEN text must not produce empty words either.
   for (const char *ifText : {"TEMP:HOT HUMIDITY:LOW", "TEMP;;HOT;;HUMIDITY;;LOW", "TEMP   HOT  HUMIDITY LOW",
                              "TEMP:HOT HUMIDITY:LOW;"}) {
      const DocumentRun run =
          printNode("FuzzyRule", {{"IF", "string", ifText}, {"THEN", "string", ":FAN:FAST:"}}, "RULE");
      ASSERT_EQ(run.exitCode, 0) << run.err;
      // The number is still -1 because the rule has not been added to a model, which is where
      // numbering from 1 takes place.
      EXPECT_NE(run.out.find("<Number -1 >\n" + pairs), std::string::npos) << ifText << "\n" << run.out;
   }
   // Both cases have an odd number of words, so the last variable has no value to pair with; the
   // message tells which part was at fault.
   const std::pair<std::vector<Param>, const char *> refused[] = {
       {{{"IF", "string", "TEMP:HOT HUMIDITY"}, {"THEN", "string", "FAN:FAST"}},
        "Use VARIABLE1:VALUE VARIABLE2:VALUE as antecedant"},
       {{{"IF", "string", "TEMP:HOT"}, {"THEN", "string", "FAN"}}, "Use VARIABLE1:VALUE VARIABLE2:VALUE as consequent"},
   };
   for (const auto &[params, message] : refused) {
      const DocumentRun run = printNode("FuzzyRule", params, "RULE");
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
   }
}

// Function and set nodes output copies of themselves.
TEST(FuzzyDocuments, FunctionAndSetNodes) {
   const DocumentRun function = printNode(
       "TrapezoidalFunction",
       {{"A", "float", "0"}, {"B", "float", "1"}, {"C", "float", "2"}, {"D", "float", "3.5"}, {"NAME", "string", "MID"}},
       "FUNCTION");
   ASSERT_EQ(function.exitCode, 0) << function.err;
   // Checks the text form that the generic reader also accepts, with corners in order and a
   // fraction kept as 3.5.
   EXPECT_NE(function.out.find("<TrapezoidalFunction \n<Name MID >\n<A 0 >\n<B 1 >\n<C 2 >\n<D 3.5 >\n >"),
             std::string::npos)
       << function.out;
   // Links one function node directly to a set node, which works because a function node outputs
   // itself inside a list. The set must then report one function and print it nested in its own
   // text.
   const DocumentRun set = runDocument(
       "<Network name=\"MAIN\" type=\"plain\">"
       "<Node name=\"f\" type=\"TriangularFunction\">" +
       paramsXml({{"A", "float", "0"}, {"B", "float", "10"}, {"C", "float", "20"}, {"NAME", "string", "COLD"}}) +
       "</Node><Node name=\"set\" type=\"FuzzySet\">" + paramsXml({{"NAME", "string", "TEMP"}}) +
       "</Node><Link id=\"1\" from=\"f\" output=\"FUNCTION\" to=\"set\" input=\"FUNCTIONS\"/>"
       "<NetTerminal kind=\"output\" node=\"set\" terminal=\"SET\" name=\"OUT\"/></Network>");
   ASSERT_EQ(set.exitCode, 0) << set.err;
   EXPECT_NE(set.out.find("<FuzzySet \n<Name TEMP >\n<Size 1 >\n<Function <TriangularFunction \n<Name COLD >"),
             std::string::npos)
       << set.out;
}

// A model saved as text is applied as it stands: rule count unchecked, no
// output sets giving empty frames.
TEST(FuzzyDocuments, ExecutionNodeAppliesModelsReadFromText) {
   // Reading from text skips the rule count check, so a model that calculate would refuse is
   // usable here. Without its last rule the first output falls from 50 to 25, while the other
   // three stay the same.
   ModelParts oneRule = tempFan();
   oneRule.rules.pop_back();
   // The rules keep their antecedents but have nothing to activate, so evaluation still runs and
   // defuzzification finds no output set to add a number for.
   ModelParts noOutputs{tempFan().inputSets, {}, {ruleText({{"TEMP", "COLD"}}, {}), ruleText({{"TEMP", "HOT"}}, {})}};
   const struct {
      ModelParts parts;
      std::vector<std::vector<float>> outputs;
   } cases[] = {
       {tempFan(), {{50}, {25}, {25}, {0}}},
       {oneRule, {{25}, {25}, {25}, {0}}},
       {noOutputs, {{}, {}, {}, {}}},
   };
   for (const auto &c : cases)
      for (const char *type : {"GenericModel", "InferenceModel"}) {
         const DocumentRun run =
             applyNode("FuzzyModelExec", {}, modelText(type, c.parts), {{15}, {10}, {5}, {40}}, "INPUT", "MODEL");
         ASSERT_EQ(run.exitCode, 0) << run.err;
         EXPECT_EQ(savedFrames(run), c.outputs) << type;
      }
   // The length check sits in evaluate itself, so it applies to text models too; the added context
   // now names the execution node instead of the model node.
   const DocumentRun wrongLength =
       applyNode("FuzzyModelExec", {}, modelText("GenericModel", tempFan()), {{15, 1}}, "INPUT", "MODEL");
   EXPECT_EQ(wrongLength.exitCode, 1);
   EXPECT_NE(wrongLength.err.find("NOT ENOUGH INPUT VARIABLES"), std::string::npos) << wrongLength.err;
   EXPECT_NE(wrongLength.err.find("Exception caught in FuzzyModelExec"), std::string::npos) << wrongLength.err;
}
