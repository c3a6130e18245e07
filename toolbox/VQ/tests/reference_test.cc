// Checks against independent computations: numpy for one Lloyd pass,
// scikit-learn's k-means for the quality of a trained codebook, and its iris
// data for the leaves of a class-entropy tree.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Cell.h"
#include "clustered_frames.h"
#include "kmeans.h"
#include "model_fixtures.h"
#include "nvtest.h"
#include "python_reference.h"

using namespace NV;
using namespace NV::test;

namespace {

constexpr int kDim = 4;

// Frames around k well-apart centres.
Frames clustered(int k, int perCluster, unsigned seed) {
   // The total is k * perCluster, so 6 clusters of 50 make 300 frames of kDim values.
   return Frames(clusteredFrames(k * perCluster, kDim, k, {20, 1, 1, seed}).rows());
}

void writeFloats(const std::string &path, const std::vector<std::vector<float>> &rows) {
   std::ofstream out(path, std::ios::binary);
   // Raw floats in the machine's byte order with no header, so the script has to be told the row
   // length on its command line.
   for (const auto &row : rows) out.write(reinterpret_cast<const char *>(row.data()), row.size() * sizeof(float));
}

float distortion(const KMeans &vq, const Frames &data) {
   // The sum is kept in double, since adding thousands of floats in single precision would lose
   // low digits. The result is the mean squared distance per frame and needs at least one frame.
   double sum = 0;
   for (const float *x : data.pointers) {
      float d = 0;
      vq.getClassID(x, &d);
      sum += d;
   }
   return static_cast<float>(sum / data.pointers.size());
}

}  // namespace

TEST(KMeansReference, OneLloydPassMatchesNumpy) {
   const std::string dir = scratchFile("lloyd");
   std::filesystem::create_directories(dir);
   Frames data = clustered(6, 50, 1);
   std::vector<std::vector<float>> start;
   // Frames 0, 7, 14 and so on up to 35 serve as starting means.
   for (int i = 0; i < 6; i++) start.push_back(data.values[i * 7]);
   std::string text = "<KMeans <length 4> <means <Vector";
   for (const auto &mean : start) {
      text += " <Vector";
      for (float v : mean) text += " " + std::to_string(v);
      text += " >";
   }
   text += " > > >";
   KMeans vq = readModel<KMeans>(text);
   // The codebook as read (the text rounds), so both sides start alike.
   std::vector<std::vector<float>> read;
   for (int i = 0; i < vq.nbClasses(); i++) read.push_back(vq[i]);
   writeFloats(dir + "/frames", data.values);
   // Saved before update(), which replaces the means: both sides have to start from the same
   // codebook.
   writeFloats(dir + "/codebook", read);
   pythonOutput("reference.py", "lloyd " + dir + "/frames " + dir + "/codebook 4 " + dir + "/out");

   vq.update(data.pointers);
   std::ifstream in(dir + "/out", std::ios::binary);
   for (int i = 0; i < 6; i++)
      for (int j = 0; j < kDim; j++) {
         // Starting from 0 keeps the comparison defined if the script's output is missing or
         // short. The file is read as one row per codeword, in codebook order.
         float expected = 0;
         in.read(reinterpret_cast<char *>(&expected), sizeof expected);
         // The tolerance grows with the value, for example 0.0021 at 20, because numpy and the
         // toolbox may round differently.
         EXPECT_NEAR(vq[i][j], expected, 1e-4f * (1 + std::fabs(expected))) << i << " " << j;
      }
   std::filesystem::remove_all(dir);
}

TEST(KMeansReference, DistortionWithinFivePercentOfScikitLearn) {
   const std::string path = scratchFile("clustered");
   Frames data = clustered(8, 250, 2);
   writeFloats(path, data.values);
   const float theirs = std::stof(pythonOutput("reference.py", "sklearn " + path + " 4 8"));
   // Removed before the comparison, so a failed expectation leaves no file behind.
   std::remove(path.c_str());
   // The outcome depends on the random start, so the seed is fixed.
   srand(1);
   KMeans vq;
   capturedStderr([&] { vq.train(8, data.pointers, kDim, false); });
   const float ours = distortion(vq, data);
   // One-sided on purpose: a lower distortion than the reference passes. If theirs is 4.0, the
   // limit is 4.2.
   EXPECT_LE(ours, 1.05f * theirs) << "ours " << ours << ", scikit-learn " << theirs;
}

TEST(CellReference, IrisLeavesLabelledByMajorityClassifyFourFifths) {
   std::istringstream lines(pythonOutput("reference.py", "iris"));
   std::vector<int> labels;
   std::vector<std::vector<float>> values;
   // A line holds a label followed by four values; the loop ends when no further label can be
   // read.
   for (int label; lines >> label;) {
      std::vector<float> frame(4);
      for (float &v : frame) lines >> v;
      labels.push_back(label);
      values.push_back(frame);
   }
   ASSERT_EQ(labels.size(), 150u);
   Frames data(values);
   std::vector<Cell::Pattern> patterns;
   // A pattern pairs a label with a pointer into data, so data has to outlive the patterns and the
   // split.
   for (std::size_t i = 0; i < labels.size(); i++) patterns.emplace_back(labels[i], data.pointers[i]);
   srand(1);
   Cell tree(4, 3);
   capturedStdout([&] { capturedStderr([&] { tree.recursiveSplit(patterns, 3); }); });
   // Three levels of splitting give 2^3 = 8 leaves. Numbering has to come before belongs() is
   // called, because the numbers 0 to 7 index votes below.
   EXPECT_EQ(tree.setNumbering(0), 8);

   std::vector<std::map<int, int>> votes(8);
   for (const Cell::Pattern &p : patterns) votes[tree.belongs(p.second)][p.first]++;
   int right = 0;
   for (const auto &leaf : votes) {
      int most = 0;
      for (const auto &[label, n] : leaf) most = std::max(most, n);
      // A leaf is labelled by its most frequent class, so one holding 40 of one class and 5 of
      // another counts 40 as right. An empty leaf adds 0.
      right += most;
   }
   // Four fifths of 150 is 120.
   EXPECT_GE(right, 120) << right << " of 150";
}
