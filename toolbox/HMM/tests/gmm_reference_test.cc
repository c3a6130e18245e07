// Checks against numpy: the statistics of one Gaussian, the scores of a fixed
// mixture, one k-means re-estimation pass and MAP adaptation.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clustered_frames.h"
#include "gmm.h"
#include "gmm_fixtures.h"
#include "nvtest.h"
#include "python_reference.h"

using namespace NV;
using namespace NV::test;

namespace {

// The binary files carry no shape, so this dimension also goes to the script on its command line.
constexpr int kDim = 5;

// Frames around k centres of different spreads.
Frames clustered(int k, int perCluster, unsigned seed) {
   // Yields k * perCluster frames: clustered(3, 40, 1) makes 120 frames of 5 values.
   return Frames(clusteredFrames(k * perCluster, kDim, k, {8, 0.3f, 2.0f, seed}).rows());
}

// A scratch folder holding the frames and, when given, a mixture.
struct Exchange {
   std::string dir = scratchFile("gmm_reference");

   // Writes headerless arrays in native byte order. Without a mixture the four parameter files
   // still exist but are empty. The streams are local, so they are flushed and closed before run()
   // can start the script.
   Exchange(const Frames &frames, const std::vector<Component> &mixture = {}) {
      std::filesystem::create_directories(dir);
      std::ofstream f(dir + "/frames.f32", std::ios::binary);
      // Frames lie end to end, so their number follows from the file size: 120 frames take 120 * 5
      // * 4 = 2400 bytes.
      for (const auto &v : frames.values) f.write(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(float));
      std::ofstream means(dir + "/means.f64", std::ios::binary), inverse(dir + "/inverse.f64", std::ios::binary),
          logw(dir + "/logw.f64", std::ios::binary), counts(dir + "/counts.i32", std::ios::binary);
      for (const Component &c : mixture) {
         means.write(reinterpret_cast<const char *>(c.mean.data()), c.mean.size() * sizeof(double));
         inverse.write(reinterpret_cast<const char *>(c.inverse.data()), c.inverse.size() * sizeof(double));
         logw.write(reinterpret_cast<const char *>(&c.logWeight), sizeof(double));
         counts.write(reinterpret_cast<const char *>(&c.count), sizeof(int));
      }
   }
   // In Exchange(frames).run(...) the temporary lives until the end of the full expression, so the
   // folder goes only after the results are in memory.
   ~Exchange() { std::filesystem::remove_all(dir); }

   // The script leaves its result as flat doubles in out.f64. Their layout depends on the mode, so
   // each test checks the size before it indexes.
   std::vector<double> run(const std::string &mode) {
      pythonOutput("gmm_reference.py", mode + " " + dir + " " + std::to_string(kDim));
      return readArray<double>(dir + "/out.f64");
   }
};

// The tolerance is relative above magnitude 1 and absolute below: 2.5e-7 for an expected 250, but
// 1e-9 for 0.01.
void expectClose(double actual, double expected, const std::string &what) {
   EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::abs(expected))) << what;
}

// Three Gaussians of different spreads, counts and weights.
std::vector<Component> fixedMixture() {
   std::vector<Component> m;
   // The constant seed gives the same mixture on each call. Means and inverse variances are drawn
   // alternately from this one generator, so reordering the draws changes the mixture.
   std::mt19937 gen(11);
   std::uniform_real_distribution<double> centre(-8, 8), inverse(0.2, 3);
   const double logw[] = {std::log(0.2), std::log(0.3), std::log(0.5)};
   // The counts are in proportion to the weights: 20, 30 and 50 of 100 frames for 0.2, 0.3 and
   // 0.5.
   const int counts[] = {20, 30, 50};
   for (int k = 0; k < 3; k++) {
      Component c{std::vector<double>(kDim), std::vector<double>(kDim), logw[k], counts[k]};
      for (int j = 0; j < kDim; j++) {
         c.mean[j] = centre(gen);
         c.inverse[j] = inverse(gen);
      }
      m.push_back(c);
   }
   return m;
}

}  // namespace

TEST(GMMReference, OneGaussianStatisticsMatchNumpy) {
   Frames frames = clustered(3, 40, 1);
   GMM gmm(1, kDim, NewDiagonalCovariance);
   gmm.init(frames.pointers);
   const std::vector<double> ref = Exchange(frames).run("level0");
   // The first kDim entries are the means, the next kDim the inverse variances, 10 in all.
   ASSERT_EQ(ref.size(), 2u * kDim);
   const Gaussian &g = gmm.getGaussian(0);
   for (int j = 0; j < kDim; j++) {
      expectClose((*g.getMean())[j], ref[j], "mean " + std::to_string(j));
      // init leaves the covariance inverted, so it is compared with inverse variances and not with
      // variances.
      expectClose((*g.getCovariance())[j], ref[kDim + j], "inverse variance " + std::to_string(j));
   }
}

TEST(GMMReference, ScoresOfAFixedMixtureMatchNumpy) {
   Frames frames = clustered(4, 25, 2);
   const std::vector<Component> fixed = fixedMixture();
   RCPtr<GMM> gmm = mixture(fixed);
   const std::vector<double> ref = Exchange(frames, fixed).run("score");
   const std::vector<Score> scores = gmm->score(frames.pointers);
   // Two doubles per frame, the score and then the index of the winning Gaussian: 100 frames give
   // 200 entries.
   ASSERT_EQ(ref.size(), 2 * scores.size());
   for (std::size_t i = 0; i < scores.size(); i++) {
      // Score holds a float, so the double reference is narrowed before the comparison, which
      // allows a few units in the last place.
      EXPECT_FLOAT_EQ(scores[i].score, static_cast<float>(ref[2 * i])) << i;
      EXPECT_EQ(scores[i].gaussian, static_cast<int>(ref[2 * i + 1])) << i;
      EXPECT_EQ(scores[i].frame, frames.pointers[i]);
   }
}

// Frames of which every Gaussian of the fixed mixture takes some.
TEST(GMMReference, OneKMeansPassMatchesNumpy) {
   // A Gaussian left without frames would be handed a random one by kmeans2, which the script
   // could not reproduce, so these frames must reach all three.
   Frames frames = clustered(3, 60, 4);
   const std::vector<Component> fixed = fixedMixture();
   RCPtr<GMM> gmm = mixture(fixed);
   // The mixture is its own reference here: frames are assigned by its old parameters, which the
   // pass then replaces.
   gmm->kmeans2(frames.pointers, gmm.get());
   // The script gets the starting components, since gmm already holds the re-estimated values.
   const std::vector<double> ref = Exchange(frames, fixed).run("kmeans");
   // A row is the frame count, the log weight, 5 means and 5 inverse variances: 12 entries, 36 for
   // the three Gaussians.
   const std::size_t row = 2 + 2 * kDim;
   ASSERT_EQ(ref.size(), 3 * row);
   for (int k = 0; k < 3; k++) {
      const double *r = &ref[k * row];
      const Gaussian &g = gmm->getGaussian(k);
      EXPECT_EQ(g.get_accum_count(), static_cast<int>(r[0])) << k;
      EXPECT_FLOAT_EQ(gmm->getApriori(k), static_cast<float>(r[1])) << k;
      for (int j = 0; j < kDim; j++) {
         expectClose((*g.getMean())[j], r[2 + j], "mean");
         expectClose((*g.getCovariance())[j], r[2 + kDim + j], "inverse variance");
      }
   }
}

TEST(GMMReference, MapAdaptationMatchesNumpy) {
   Frames frames = clustered(2, 30, 4);
   const std::vector<Component> fixed = fixedMixture();
   RCPtr<GMM> gmm = mixture(fixed);
   // adaptMAP reports Gaussians without data on stderr; capturing keeps such lines out of the test
   // log.
   capturedStderr([&] { gmm->adaptMAP(frames.pointers, gmm.get()); });
   const std::vector<double> ref = Exchange(frames, fixed).run("map");
   ASSERT_EQ(ref.size(), 3u * kDim);
   // Only means are compared, with 1e-5 in place of the 1e-9 of expectClose.
   for (int k = 0; k < 3; k++)
      for (int j = 0; j < kDim; j++)
         EXPECT_NEAR((*gmm->getGaussian(k).getMean())[j], ref[k * kDim + j], 1e-5 * std::max(1.0, std::abs(ref[k * kDim + j])));
}
