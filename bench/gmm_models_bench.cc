// Mixture work at speech-feature sizes: scoring 100,000 frames of 39 floats
// against 64 diagonal Gaussians, and one k-means re-estimation pass over
// them, single thread. scikit-learn does the comparable work on the same
// data in the same run (gmm_sklearn.py, one thread), as the figure to keep
// up with.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "gmm.h"

namespace {

constexpr int kFrames = 100000, kDim = 39, kGaussians = 64;

struct Data {
   std::vector<float> frames;
   std::vector<float *> pointers;
};

// Frames around 64 random centres of random spreads.
const Data &data() {
   static const Data d = [] {
      Data made;
      std::mt19937 gen(42);
      std::normal_distribution<float> noise(0, 1);
      std::uniform_real_distribution<float> centre(-10, 10), spread(0.5f, 3.0f);
      std::vector<float> centres(kGaussians * kDim), spreads(kGaussians * kDim);
      for (float &v : centres) v = centre(gen);
      for (float &v : spreads) v = spread(gen);
      made.frames.resize(static_cast<std::size_t>(kFrames) * kDim);
      for (int f = 0; f < kFrames; f++)
         for (int j = 0; j < kDim; j++) {
            const int c = (f % kGaussians) * kDim + j;
            made.frames[f * kDim + j] = centres[c] + spreads[c] * noise(gen);
         }
      for (int f = 0; f < kFrames; f++) made.pointers.push_back(made.frames.data() + f * kDim);
      return made;
   }();
   return d;
}

// The starting mixture: every 64th frame from frame k on makes Gaussian k,
// the same split that gmm_sklearn.py starts from.
NV::RCPtr<NV::GMM> mixture() {
   NV::RCPtr<NV::GMM> gmm(new NV::GMM(kGaussians, kDim, NV::NewDiagonalCovariance));
   for (int f = 0; f < kFrames; f++) gmm->accum_to_gaussian(f % kGaussians, data().pointers[f]);
   gmm->to_real();
   return gmm;
}

void BM_Score(benchmark::State &state) {
   const NV::RCPtr<NV::GMM> gmm = mixture();
   for (auto _ : state) {
      float sum = 0;
      for (float *x : data().pointers) sum += gmm->score(x).score;
      benchmark::DoNotOptimize(sum);
   }
   state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_Score)->Unit(benchmark::kMillisecond);

void BM_KMeansPass(benchmark::State &state) {
   for (auto _ : state) {
      state.PauseTiming();
      NV::RCPtr<NV::GMM> gmm = mixture();
      state.ResumeTiming();
      gmm->kmeans2(data().pointers, gmm.get());
      benchmark::DoNotOptimize(gmm->getApriori(0));
   }
   state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_KMeansPass)->Unit(benchmark::kMillisecond);

// scikit-learn on the same frames and starting mixture, one thread.
void runScikitLearn() {
   const std::filesystem::path script = std::filesystem::path(__FILE__).parent_path() / "gmm_sklearn.py";
   const std::string path = (std::filesystem::temp_directory_path() / "norvane_gmm_bench.f32").string();
   std::ofstream(path, std::ios::binary)
       .write(reinterpret_cast<const char *>(data().frames.data()), data().frames.size() * sizeof(float));
   const std::string command = "OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 /usr/bin/python3 " + script.string() + " " +
                               path + " " + std::to_string(kDim) + " " + std::to_string(kGaussians);
   if (std::system(command.c_str()) != 0) std::fprintf(stderr, "scikit-learn comparison failed: %s\n", command.c_str());
   std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char **argv) {
   benchmark::Initialize(&argc, argv);
   runScikitLearn();
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   return 0;
}
