// The fast logarithm and exponential against the C library's, over a frame of
// values such as a node's inner loop sees.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "fmath.h"

namespace {

// Times the scalar functions through perElement, which takes the function as a template argument
// so the compiler can call it directly or inline it; BM_fflogv hands over the whole array in one
// call instead. The logarithms share one set of 1024 inputs, from 0.01 to about 378.5, and the
// exponentials another, from -1 to just under 1.
std::vector<float> frame(float first, float step) {
   std::vector<float> v(1024);
   for (std::size_t i = 0; i < v.size(); i++) v[i] = first + step * i;
   return v;
}

template <float (*F)(float)>
void perElement(benchmark::State &state, float first, float step) {
   std::vector<float> in = frame(first, step), out(in.size());
   for (auto _ : state) {
      for (std::size_t i = 0; i < in.size(); i++) out[i] = F(in[i]);
      benchmark::DoNotOptimize(out.data());
   }
   state.SetItemsProcessed(state.iterations() * in.size());
}

// std::log and std::exp are overloaded; these wrappers give the template one plain float(float)
// function each.
float libLog(float x) { return std::log(x); }
float libExp(float x) { return std::exp(x); }

void BM_flog(benchmark::State &s) { perElement<NV::flog>(s, 0.01f, 0.37f); }
void BM_stdlog(benchmark::State &s) { perElement<libLog>(s, 0.01f, 0.37f); }
void BM_fexp(benchmark::State &s) { perElement<NV::fexp>(s, -1.0f, 1.0f / 512); }
void BM_stdexp(benchmark::State &s) { perElement<libExp>(s, -1.0f, 1.0f / 512); }

void BM_fflogv(benchmark::State &state) {
   std::vector<float> in = frame(0.01f, 0.37f), out(in.size());
   for (auto _ : state) {
      NV::fflogv(in.data(), out.data(), static_cast<int>(in.size()));
      benchmark::DoNotOptimize(out.data());
   }
   state.SetItemsProcessed(state.iterations() * in.size());
}

}  // namespace

BENCHMARK(BM_flog);
BENCHMARK(BM_stdlog);
BENCHMARK(BM_fflogv);
BENCHMARK(BM_fexp);
BENCHMARK(BM_stdexp);
BENCHMARK_MAIN();
