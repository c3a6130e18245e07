// Throughput of the beamformer localiser's processing: eight channels at
// 48 kHz, frames of 1024 samples per channel advancing by 512, as the
// capture node delivers them, on one thread. Real time is 93.75 frames a
// second; every fourth frame also runs the correlation and source search.
#include <benchmark/benchmark.h>

#include <vector>

#include "array_frames.h"
#include "loc_beam.h"

namespace {

constexpr int kRate = 48000;
constexpr int kLength = 1024;
constexpr int kHop = kLength / 2;

// A noise source with per-channel delays over a little independent noise.
std::vector<std::vector<float>> frames(int n) {
   return NV::test::delayedNoiseFrames(kLength, kHop, n, {0, 17, 33, 50, 9, 26, 41, 58}, 2000.0f, 30.0f, 1);
}

void reportRealTime(benchmark::State &state) {
   state.SetItemsProcessed(state.iterations());
   state.counters["x_realtime"] =
       benchmark::Counter(state.iterations() * static_cast<double>(kHop) / kRate, benchmark::Counter::kIsRate);
}

const float kDelayFactor = static_cast<float>(kRate / (343.0 * 100.0));

void BM_LocalizeBeam48k(benchmark::State &state) {
   NV::BeamAnalysis analysis(kLength, kDelayFactor, NV::ReverbModel::of(0.2f, 0.4f));
   analysis.setArray(NV::test::cubeArray());
   const std::vector<std::vector<float>> input = frames(64);
   int count = 0;
   for (auto _ : state) {
      const std::vector<float> &x = input[count % input.size()];
      if (analysis.hasEnergy(x)) benchmark::DoNotOptimize(analysis.frame(x, count));
      count++;
   }
   reportRealTime(state);
}
BENCHMARK(BM_LocalizeBeam48k);

// The search of one analysis frame alone: four sources over 2562
// directions, on correlations of a clear source.
void BM_SourceSearch(benchmark::State &state) {
   NV::BeamAnalysis analysis(kLength, kDelayFactor, NV::ReverbModel::of(0.2f, 0.4f));
   analysis.setArray(NV::test::cubeArray());
   const std::vector<std::vector<float>> input = frames(4);
   for (int count = 0; count < 4; count++) analysis.frame(input[count], count);
   const std::vector<NV::PosInfo> table = NV::directionTable(NV::sphere.points, NV::test::cubeArray(), kDelayFactor);
   for (auto _ : state) {
      std::vector<std::vector<float>> corr = analysis.pairCorrelations();
      benchmark::DoNotOptimize(NV::findSources(corr, table, NV::sphere.points, NV::test::cubeArray(), kDelayFactor, 4, 4));
   }
}
BENCHMARK(BM_SourceSearch);

}  // namespace

BENCHMARK_MAIN();
