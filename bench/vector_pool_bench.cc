// Frame allocation: the engine's float vector pool against plain new/delete,
// for the frame sizes that audio networks use, alone and with two threads
// sharing the pool.
#include <benchmark/benchmark.h>

#include "Vector.h"

namespace {

void FrameSizes(benchmark::internal::Benchmark *b) {
   for (int n : {160, 256, 512, 1024, 4096}) b->Arg(n);
}

// What a node does for every frame: take a vector, hand it on, drop it.
void BM_PoolAllocRelease(benchmark::State &state) {
   const unsigned long n = static_cast<unsigned long>(state.range(0));
   for (auto _ : state) {
      NV::RCPtr<NV::Vector<float>> frame(NV::Vector<float>::alloc(n));
      benchmark::DoNotOptimize(frame->data());
   }
}

void BM_NewDelete(benchmark::State &state) {
   const unsigned long n = static_cast<unsigned long>(state.range(0));
   for (auto _ : state) {
      auto *frame = new NV::Vector<float>(n);
      benchmark::DoNotOptimize(frame->data());
      delete frame;
   }
}

BENCHMARK(BM_PoolAllocRelease)->Apply(FrameSizes)->Threads(1)->Threads(2)->UseRealTime();
BENCHMARK(BM_NewDelete)->Apply(FrameSizes)->Threads(1)->Threads(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
