/*
 * Drives the FuzzyModelExec node through ToolboxRig, giving it a ready-made model object on MODEL
 * and float vectors on INPUT, one per frame. One test holds on to a frame's result while the next
 * frame is computed; the other feeds mismatched pairs and reads the chained exception text. Both
 * call toolboxTypes before they parse model text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzzy_fixtures.h"
#include "nvtest.h"
#include "plugin.h"

using namespace NV;
using namespace NV::test;

// Each frame's output is the node's own copy: a later evaluation of the same
// model object leaves it as it was.
TEST(FuzzyModelExec, OutputsItsOwnCopies) {
   toolboxTypes();
   ObjectRef model = parse(modelText("GenericModel", tempFan()));
   ToolboxRig rig("FuzzyModelExec", ParameterSet(), {{"MODEL", {model}}, {"INPUT", {floats({15}), floats({5})}}});
   ObjectRef first = rig.out(0);
   // At 15 both COLD and HOT are 0.5, so FAN is (25 + 75) / 2 = 50; at 5 only COLD fires, which
   // gives 25.
   EXPECT_EQ(floatsOf(first), std::vector<float>{50});
   EXPECT_EQ(rig.frame(1), std::vector<float>{25});
   EXPECT_EQ(floatsOf(first), std::vector<float>{50});
}

TEST(FuzzyModelExec, ChainsWhatFails) {
   toolboxTypes();
   const ObjectRef model = parse(modelText("GenericModel", tempFan()));
   const struct {
      ObjectRef model, input;
      const char *message;
   } cases[] = {
       {floats({1}), floats({15}), "Cast error"},
       {model, parse("<Vector<int> 15 >"), "Cast error"},
       {model, floats({15, 1}), "NOT ENOUGH INPUT VARIABLES"},
   };
   for (const auto &c : cases) {
      ToolboxRig rig("FuzzyModelExec", ParameterSet(), {{"MODEL", {c.model}}, {"INPUT", {c.input}}});
      const std::string text = thrownText([&] { rig.out(0); });
      EXPECT_NE(text.find(c.message), std::string::npos) << text;
      EXPECT_NE(text.find("Exception caught in FuzzyModelExec"), std::string::npos) << text;
   }
}
