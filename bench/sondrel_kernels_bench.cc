// Throughput of the beamformer localiser's processing: eight channels at
// 48 kHz, frames of 1024 samples per channel advancing by 512, as the
// capture node delivers them, on one thread. Real time is 93.75 frames a
// second; every fourth frame also runs the correlation and source search.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "loc_beam.h"

namespace {

constexpr int kRate = 48000;
constexpr int kLength = 1024;
constexpr int kHop = kLength / 2;

// A cube of 40 cm sides.
NV::MicArray cube() {
   NV::MicArray mics;
   for (int c = 0; c < NV::arrayMics; c++)
      mics[c] = {(c & 1) ? 20.0f : -20.0f, (c & 2) ? 20.0f : -20.0f, (c & 4) ? 20.0f : -20.0f};
   return mics;
}

// Interleaved frames of one noise source, delayed per channel, over a
// little independent noise.
std::vector<std::vector<float>> frames(int n) {
   std::mt19937 rng(1);
   std::normal_distribution<float> g(0.0f, 2000.0f), floor(0.0f, 30.0f);
   const int delays[NV::arrayMics] = {0, 17, 33, 50, 9, 26, 41, 58};
   std::vector<float> source(static_cast<std::size_t>(kHop * (n + 1) + 64));
   for (float &s : source) s = g(rng);
   std::vector<std::vector<float>> out(n, std::vector<float>(NV::arrayMics * kLength));
   for (int f = 0; f < n; f++)
      for (int k = 0; k < kLength; k++)
         for (int c = 0; c < NV::arrayMics; c++)
            out[f][c + NV::arrayMics * k] = source[64 + f * kHop + k - delays[c]] + floor(rng);
   return out;
}

void reportRealTime(benchmark::State &state) {
   state.SetItemsProcessed(state.iterations());
   state.counters["x_realtime"] =
       benchmark::Counter(state.iterations() * static_cast<double>(kHop) / kRate, benchmark::Counter::kIsRate);
}

const float kDelayFactor = static_cast<float>(kRate / (343.0 * 100.0));

void BM_LocalizeBeam48k(benchmark::State &state) {
   NV::BeamAnalysis analysis(kLength, kDelayFactor, NV::ReverbModel::of(0.2f, 0.4f));
   analysis.setArray(cube());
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
   analysis.setArray(cube());
   const std::vector<std::vector<float>> input = frames(4);
   for (int count = 0; count < 4; count++) analysis.frame(input[count], count);
   const std::vector<NV::PosInfo> table = NV::directionTable(NV::sphere.points, cube(), kDelayFactor);
   for (auto _ : state) {
      std::vector<std::vector<float>> corr = analysis.pairCorrelations();
      benchmark::DoNotOptimize(NV::findSources(corr, table, NV::sphere.points, cube(), kDelayFactor, 4, 4));
   }
}
BENCHMARK(BM_SourceSearch);

}  // namespace

BENCHMARK_MAIN();
