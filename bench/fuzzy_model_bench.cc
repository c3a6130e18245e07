// Evaluations per second of the two-input, nine-rule service-tip model: the
// toolbox's min/max model beside fuzzylite evaluating the same inputs in the
// same run. Before timing, prints how the two defuzzifiers differ when the
// output terms overlap.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "FuzzyModel.h"
#include "ObjectParser.h"
#include "fuzzylite_reference.h"

namespace {

using namespace NV;
using namespace NV::test;

ObjectRef parse(const std::string &text) {
   std::istringstream in(text);
   ObjectRef o;
   in >> o;
   return o;
}

const std::vector<std::pair<float, float>> &grid() {
   static const std::vector<std::pair<float, float>> g = inputGrid(40, 25);
   return g;
}

void BM_ToolboxModel(benchmark::State &state) {
   ObjectRef model = parse(modelText("GenericModel", serviceTip(separateTipTerms())));
   FuzzyModel &m = object_cast<FuzzyModel>(model);
   Vector<float> in(2);
   for (auto _ : state)
      for (const auto &[s, f] : grid()) {
         in[0] = s;
         in[1] = f;
         benchmark::DoNotOptimize(m.evaluate(in)[0]);
      }
   state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid().size()));
}
BENCHMARK(BM_ToolboxModel);

// The argument is the centroid's resolution: 100 is fuzzylite's default,
// 10000 what the reference test compares with.
void BM_FuzzyliteModel(benchmark::State &state) {
   FuzzyliteTip reference(separateTipTerms(), static_cast<int>(state.range(0)));
   for (auto _ : state)
      for (const auto &[s, f] : grid()) benchmark::DoNotOptimize(reference(s, f));
   state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid().size()));
}
BENCHMARK(BM_FuzzyliteModel)->Arg(100)->Arg(10000);

// The toolbox's output against fuzzylite's centroid over the aggregated
// shape, on the model whose tip terms overlap.
void printOverlapTable() {
   ObjectRef model = parse(modelText("GenericModel", serviceTip(overlappingTipTerms())));
   FuzzyliteTip reference(overlappingTipTerms(), 10000);
   auto both = [&](float s, float f) {
      Vector<float> in;
      in.assign({s, f});
      return std::pair<double, double>(object_cast<FuzzyModel>(model).evaluate(in)[0], reference(s, f));
   };
   std::printf("service food toolbox fuzzylite difference\n");
   for (const auto &[s, f] : std::vector<std::pair<float, float>>{{0, 0}, {1, 3}, {3, 4}, {3.5f, 3.5f}, {4, 6}, {5, 5},
                                                                  {6, 7}, {7.5f, 9}, {10, 10}}) {
      const auto [ours, theirs] = both(s, f);
      std::printf("%.1f %.1f %.3f %.3f %+.3f\n", s, f, ours, theirs, ours - theirs);
   }
   double worst = 0, sum = 0;
   for (const auto &[s, f] : grid()) {
      const auto [ours, theirs] = both(s, f);
      worst = std::max(worst, std::fabs(ours - theirs));
      sum += std::fabs(ours - theirs);
   }
   std::printf("over the 1000-input grid: largest |difference| %.3f, mean %.3f\n", worst, sum / grid().size());
}

}  // namespace

int main(int argc, char **argv) {
   printOverlapTable();
   benchmark::Initialize(&argc, argv);
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
}
