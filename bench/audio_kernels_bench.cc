// Per-frame cost of the audio kernels at speech settings: 512-sample frames
// at 16 kHz. With a 160-sample hop, real time is 100 frames a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <span>
#include <vector>

#include "dsp_assembly.h"
#include "dsp_fft.h"
#include "dsp_mean.h"
#include "dsp_mel.h"
#include "dsp_time.h"
#include "dsp_nlms.h"

namespace {

std::vector<float> frame(int n) {
   std::vector<float> x(n);
   for (int i = 0; i < n; ++i) x[i] = 3000.0f * std::sin(0.05f * i) + 500.0f * std::sin(1.3f * i);
   return x;
}

void reportRealTime(benchmark::State &state) {
   state.SetItemsProcessed(state.iterations());
   // Frames a second over the 100 a second that a 160-sample hop needs.
   state.counters["x_realtime"] =
       benchmark::Counter(state.iterations() / 100.0, benchmark::Counter::kIsRate);
}

void BM_Rfft512(benchmark::State &state) {
   const std::vector<float> x = frame(512);
   std::vector<float> h(512);
   NV::FFTWrap.rfft(x.data(), h.data(), 512);  // the tables of the length are made once
   for (auto _ : state) {
      NV::FFTWrap.rfft(x.data(), h.data(), 512);
      benchmark::DoNotOptimize(h.data());
   }
   reportRealTime(state);
}
BENCHMARK(BM_Rfft512);

void BM_Irfft512(benchmark::State &state) {
   const std::vector<float> h = frame(512);
   std::vector<float> y(512);
   for (auto _ : state) {
      NV::FFTWrap.irfft(h.data(), y.data(), 512);
      benchmark::DoNotOptimize(y.data());
   }
   reportRealTime(state);
}
BENCHMARK(BM_Irfft512);

void BM_MfccFrame(benchmark::State &state) {
   NV::dsp::MfccAnalyser mfcc(512, 24, NV::dsp::WindowType::Hamming, 16000, 0, 8000);
   const std::vector<float> x = frame(512);
   std::vector<float> out(24);
   for (auto _ : state) {
      mfcc.compute(x, out);
      benchmark::DoNotOptimize(out.data());
   }
   reportRealTime(state);
}
BENCHMARK(BM_MfccFrame);

// 512-sample frames every 160 samples cut from a stream arriving in frames
// of 160.
void BM_Reframe512Hop160(benchmark::State &state) {
   const std::vector<float> x = frame(160);
   NV::dsp::Reframer reframer(512, 160);
   std::vector<float> out(512);
   for (auto _ : state) {
      while (reframer.wantsInput()) reframer.feed(x);
      reframer.take(out);
      benchmark::DoNotOptimize(out.data());
   }
   reportRealTime(state);
}
BENCHMARK(BM_Reframe512Hop160);

// A window of 21 frames of 13 cepstral coefficients, 10 back and 10 ahead.
template <class F>
void overCepstralWindow(benchmark::State &state, F &&statistic) {
   std::vector<std::vector<float>> frames;
   for (int i = 0; i < 21; ++i) {
      std::vector<float> f = frame(13 + i);
      frames.emplace_back(f.begin() + i, f.end());
   }
   const std::vector<std::span<const float>> window(frames.begin(), frames.end());
   for (auto _ : state) statistic(window);
   reportRealTime(state);
}

void BM_TimeMedian21x13(benchmark::State &state) {
   std::vector<float> out(13);
   overCepstralWindow(state, [&](const auto &window) {
      NV::dsp::windowMedian(window, out);
      benchmark::DoNotOptimize(out.data());
   });
}
BENCHMARK(BM_TimeMedian21x13);

void BM_TimeEntropy21x13(benchmark::State &state) {
   overCepstralWindow(state,
                      [](const auto &window) { benchmark::DoNotOptimize(NV::dsp::meanNearestDistance(window)); });
}
BENCHMARK(BM_TimeEntropy21x13);

// One frame of sliding-window mean subtraction on 20 coefficients: one frame
// leaves the window, one enters, whatever the window's size.
void BM_CmsFrame(benchmark::State &state) {
   const std::vector<float> x = frame(20), leaving = frame(20);
   std::vector<double> sum(20, 0.0);
   std::vector<float> y(20);
   const NV::dsp::WindowWeights w = NV::dsp::windowWeights(200);
   for (auto _ : state) {
      NV::dsp::slideWindow(sum, leaving, w.leaving, x);
      NV::dsp::subtractScaled(x, sum, 1.0f / 200 / w.mean, y);
      benchmark::DoNotOptimize(y.data());
   }
   reportRealTime(state);
}
BENCHMARK(BM_CmsFrame);

// One 160-sample hop through a 32-tap NLMS filter.
void BM_NlmsFrame(benchmark::State &state) {
   const int taps = 32, n = 160;
   std::vector<float> extended = frame(taps - 1 + n), ref = frame(n), y(n), weights(taps, 0.0f);
   for (float &v : extended) v *= 1e-3f;
   float power = NV::dsp::kNlmsInitialPower;
   for (auto _ : state) {
      NV::dsp::nlmsFilter(extended, ref, y, weights, power, {0.01f, 0.01f, 1.0f});
      benchmark::DoNotOptimize(y.data());
   }
   reportRealTime(state);
}
BENCHMARK(BM_NlmsFrame);

}  // namespace

BENCHMARK_MAIN();
