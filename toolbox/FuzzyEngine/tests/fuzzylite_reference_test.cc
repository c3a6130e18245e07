#include <gtest/gtest.h>

#include <cmath>

#include "FuzzyModel.h"
#include "fuzzylite_reference.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

// With output terms that do not overlap, the aggregated shape is the sum of
// the scaled terms, so its centroid is this toolbox's area-weighted mean of
// term centroids: both agree on every input.
TEST(FuzzyReference, AgreesWithFuzzyliteOnSeparateOutputTerms) {
   ObjectRef model = parse(modelText("GenericModel", serviceTip(separateTipTerms())));
   FuzzyliteTip reference(separateTipTerms(), 10000);
   const std::vector<std::pair<float, float>> grid = inputGrid(40, 25);
   ASSERT_EQ(grid.size(), 1000u);
   double worst = 0;
   for (const auto &[s, f] : grid) {
      Vector<float> in;
      in.assign({s, f});
      const float ours = object_cast<FuzzyModel>(model).evaluate(in)[0];
      const double theirs = reference(s, f);
      ASSERT_FALSE(std::isnan(theirs)) << s << " " << f;
      EXPECT_NEAR(ours, theirs, 1e-3 * 100) << "service " << s << " food " << f;
      worst = std::max(worst, std::fabs(ours - theirs));
   }
   RecordProperty("worst_difference", std::to_string(worst));
}
