// Throughput of the localisation toolbox's processing: eight channels at
// 48 kHz, frames of 1024 samples per channel advancing by 512, as the
// capture node delivers them, on one thread. Real time is 93.75 frames a
// second; every fourth frame of the localisers also runs their search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "array_frames.h"
#include "loc_beam.h"
#include "loc_fft.h"
#include "loc_grid3d.h"
#include "pf_sphere.h"
#include "sep_gss.h"
#include "track_frames.h"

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

// plan: FFTW's planning flags; the nodes estimate.
void BM_LocalizeBeam48k(benchmark::State &state, unsigned plan) {
   NV::BeamAnalysis analysis(kLength, kDelayFactor, NV::ReverbModel::of(0.2f, 0.4f), plan);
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
BENCHMARK_CAPTURE(BM_LocalizeBeam48k, estimated, FFTW_ESTIMATE);
BENCHMARK_CAPTURE(BM_LocalizeBeam48k, measured, FFTW_MEASURE);
BENCHMARK_CAPTURE(BM_LocalizeBeam48k, patient, FFTW_PATIENT);

// One forward and one inverse transform of a frame's length, for each way
// of planning them.
void BM_Transform1024(benchmark::State &state, unsigned plan) {
   NV::RealTransform fft(kLength, plan);
   const std::vector<float> x = frames(1)[0];
   for (auto _ : state) {
      std::copy_n(x.begin(), kLength, fft.timeSide().begin());
      fft.forward();
      fft.inverse();
      benchmark::DoNotOptimize(fft.timeSide().data());
   }
}
BENCHMARK_CAPTURE(BM_Transform1024, estimated, FFTW_ESTIMATE);
BENCHMARK_CAPTURE(BM_Transform1024, measured, FFTW_MEASURE);
BENCHMARK_CAPTURE(BM_Transform1024, patient, FFTW_PATIENT);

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

// The 3-D localiser's processing at 48 kHz, frames of 1024 samples per
// channel: the beamformer's per-frame work, and every fourth frame the search
// of two sources on the position grids (tables made beforehand, once per
// process).
void BM_Localize3D48k(benchmark::State &state) {
   NV::BeamAnalysis analysis(kLength, kDelayFactor, NV::ReverbModel::of(0.2f, 0.4f));
   analysis.setArray(NV::test::cubeArray());
   const auto tables = NV::delayTables(NV::test::cubeArray(), kDelayFactor);
   const std::vector<std::vector<float>> input = frames(64);
   int count = 0;
   for (auto _ : state) {
      const std::vector<float> &x = input[count % input.size()];
      if (analysis.hasEnergy(x) && analysis.correlate(x, count))
         benchmark::DoNotOptimize(NV::placeSources(analysis.searchedCorrelations(), *tables, 2, 4));
      count++;
   }
   reportRealTime(state);
}
BENCHMARK(BM_Localize3D48k);

// One tracking step (predict, resample, update) of the direction tracker
// with 1000 particles per filter, on frames of four candidates with
// state.range(0) talkers 60 degrees apart, once they are all tracked.
void BM_TrackingUpdate(benchmark::State &state) {
   std::vector<NV::test::Talker> talkers;
   for (int i = 0; i < state.range(0); i++) talkers.push_back({60.0 * i, 0.0, 0.0, 1e9});
   std::mt19937 rng(7);
   NV::ParticleMixture mixture(1000, 0.05f);
   int k = 0;
   const auto step = [&] {
      const std::vector<NV::Candidate> c = NV::test::candidateFrame(talkers, k, rng);
      mixture.predict();
      mixture.resample();
      mixture.update(c, k++);
   };
   while (k < 200) step();
   double filters = 0.0;
   for (auto _ : state) {
      step();
      filters += static_cast<double>(mixture.tracked().size());
   }
   state.SetItemsProcessed(state.iterations());
   state.counters["filters"] = filters / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TrackingUpdate)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

// Geometric separation of state.range(0) sources 90 degrees apart at 48 kHz,
// frames of 1024 samples per channel advancing by 512 (93.75 frames a second
// is real time): both adaptation steps on 170 bins, the post-filter and the
// synthesis of every source, on the localiser's spectra of a noise source.
struct SeparationRun {
   NV::GeometricSeparator separator{kLength, kDelayFactor, NV::ReverbModel::of(0.2f, 0.4f)};
   std::vector<std::vector<std::vector<NV::Complex>>> spectra;
   std::vector<std::vector<std::vector<float>>> noise;
   std::vector<NV::TrackedSource> sources;
   std::vector<float> samples = std::vector<float>(kHop);

   explicit SeparationRun(int n) {
      separator.setArray(NV::test::cubeArray());
      NV::BeamAnalysis analysis(kLength, kDelayFactor, NV::ReverbModel::of(0.2f, 0.4f));
      analysis.setArray(NV::test::cubeArray());
      const std::vector<std::vector<float>> input = frames(16);
      for (int count = 0; count < 16; count++) {
         analysis.correlate(input[count], count);
         spectra.emplace_back();
         noise.emplace_back();
         for (int m = 0; m < NV::arrayMics; m++) {
            spectra.back().push_back(analysis.channel(m).spectrum);
            noise.back().push_back(analysis.channel(m).noise);
         }
      }
      for (int i = 0; i < n; i++) {
         const float az = static_cast<float>(M_PI / 2 * i);
         sources.push_back({i, {std::cos(az), std::sin(az), 0.0f}});
      }
   }

   void frame(int count) {
      const auto &x = spectra[count % spectra.size()];
      const auto &ns = noise[count % noise.size()];
      const std::vector<std::span<const NV::Complex>> xs(x.begin(), x.end());
      const std::vector<std::span<const float>> nss(ns.begin(), ns.end());
      std::ostringstream log;
      separator.follow(sources, NV::arrayMics, log);
      separator.separate(xs, nss, count);
      for (int s = 0; s < separator.sources(); s++) separator.synthesise(s, samples);
   }
};

void BM_Separation48k(benchmark::State &state) {
   SeparationRun run(static_cast<int>(state.range(0)));
   int count = 0;
   for (auto _ : state) run.frame(count++);
   reportRealTime(state);
}
BENCHMARK(BM_Separation48k)->Arg(2)->Arg(4);

// The post-filter alone on the same frames: its per-bin estimates of 170
// bins and its gains of 169, for state.range(0) sources.
void BM_PostFilter48k(benchmark::State &state) {
   const int n = static_cast<int>(state.range(0));
   SeparationRun run(n);
   for (int count = 0; count < 4; count++) run.frame(count);
   NV::PostFilter filter(NV::ReverbModel::of(0.2f, 0.4f));
   std::vector<NV::Complex> separated(NV::separationTableBins * NV::separationSlots);
   for (int s = 0; s < n; s++) {
      filter.openSlot(s);
      for (int k = 0; k < NV::separatedBins; k++) filter.startNoise(s, k, 800.0f, NV::arrayMics);
   }
   int count = 0;
   for (auto _ : state) {
      for (int k = 0; k < NV::separatedBins; k++)
         for (int s = 0; s < n; s++) separated[k * NV::separationSlots + s] = run.separator.separated(k, s);
      filter.beginFrame(n);
      for (int k = 0; k < NV::separatedBins; k++) filter.observeBin(k, n, &separated[k * NV::separationSlots]);
      filter.finishFrame(n, count++, separated);
   }
   reportRealTime(state);
}
BENCHMARK(BM_PostFilter48k)->Arg(2)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
