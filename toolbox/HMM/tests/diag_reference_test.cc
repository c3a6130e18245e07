// One training pass of the packed mixture checked against a numpy
// transcription of the same arithmetic (diag_reference.py).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "DiagGMM.h"
#include "nvtest.h"
#include "python_reference.h"

using namespace NV;
using namespace NV::test;

namespace {

template <class T>
void append(std::ofstream &out, const std::vector<T> &values) {
   // Raw bytes in the machine's own order and with no header: the width of a number in the file is
   // that of T, so the reader must expect the same element type.
   out.write(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(T));
}

// The trainer's values of component-major order.
template <class T>
std::vector<T> byComponent(const DiagGMMTrainer &t, const std::vector<T> &values, int K) {
   // Entry (k, d) lands at k * dim + d whatever layout t.at uses, for example (1, 2) at 8 when dim
   // is 6. Only the first K components are taken.
   std::vector<T> out;
   for (int k = 0; k < K; k++)
      for (int d = 0; d < t.dim; d++) out.push_back(values[t.at(k, d)]);
   return out;
}

}  // namespace

TEST(DiagGMMReference, OneExpectationStepMatchesNumpy) {
   constexpr int kDim = 6, kFrames = 300, K = 4;
   std::mt19937 gen(11);
   std::normal_distribution<float> noise(0, 1);
   // Each frame is raised by 3 in the dimensions d with d % 4 == f % 4, which makes four groups of
   // frames, and the noise has deviation 1, 2 or 3 by dimension.
   std::vector<float> values(kFrames * kDim);
   for (int f = 0; f < kFrames; f++)
      for (int d = 0; d < kDim; d++) values[f * kDim + d] = noise(gen) * (1 + d % 3) + 3.0f * (f % 4 == d % 4);
   std::vector<float *> frames;
   for (int f = 0; f < kFrames; f++) frames.push_back(values.data() + f * kDim);

   // Four components as training makes them: global statistics, two splits
   // and one pass, so the means, variances and normalisers differ.
   DiagGMMTrainer t(kDim, K);
   srand(5);
   // The arguments of the calls below count the components in use before the call: split(1) leaves
   // 2, which the pass then trains, and split(2) leaves the 4 of K.
   t.globalStatistics(frames);
   t.split(1);
   std::ostringstream log;
   t.smooth(2);
   t.expectation(frames, 2, log);
   t.maximise(2);
   t.split(2);

   const std::string framesPath = scratchFile("diag_frames.f32"), statePath = scratchFile("diag_state.bin"),
                     outPath = scratchFile("diag_estep.f64");
   {
      // The enclosing block closes both streams, so the files are flushed before the command reads
      // them.
      std::ofstream out(framesPath, std::ios::binary);
      append(out, values);
      std::ofstream state(statePath, std::ios::binary);
      append(state, byComponent(t, t.mean, K));
      append(state, byComponent(t, t.var, K));
      append(state, std::vector<double>(t.norm.begin(), t.norm.begin() + K));
   }
   // A fatal failure inside runCommand only leaves that function; this wrapper ends the test too,
   // before a missing result is read.
   ASSERT_NO_FATAL_FAILURE(runCommand(pythonCommand("diag_reference.py", "estep " + framesPath + " " + statePath + " " +
                                                                             std::to_string(kDim) + " " +
                                                                             std::to_string(K) + " " + outPath)));

   // The state was written before these calls, so both sides start from the same means, variances
   // and normalisers.
   t.smooth(K);
   t.expectation(frames, K, log);
   // The earlier pass on two components wrote to the same log, so this covers both passes.
   EXPECT_EQ(log.str(), "");

   std::ifstream in(outPath, std::ios::binary);
   // 24 sums, 24 sums of squares and 4 counts, 52 doubles in that order. A shorter file sets the
   // stream's fail bit, which the assertion below catches.
   std::vector<double> expected(2 * K * kDim + K);
   in.read(reinterpret_cast<char *>(expected.data()), expected.size() * sizeof(double));
   ASSERT_TRUE(in);
   for (const std::string &path : {framesPath, statePath, outPath}) std::filesystem::remove(path);

   const std::vector<double> s1 = byComponent(t, t.s1, K), s2 = byComponent(t, t.s2, K);
   for (int i = 0; i < K * kDim; i++) {
      // The tolerance is relative for large sums, and the added 1 keeps it from vanishing for sums
      // near zero.
      EXPECT_NEAR(s1[i], expected[i], 1e-9 * (1 + std::abs(expected[i]))) << "sum " << i;
      EXPECT_NEAR(s2[i], expected[K * kDim + i], 1e-9 * (1 + std::abs(expected[K * kDim + i]))) << "squares " << i;
   }
   double frameTotal = 0;
   for (int k = 0; k < K; k++) {
      EXPECT_NEAR(t.count[k], expected[2 * K * kDim + k], 1e-9 * kFrames) << "count " << k;
      frameTotal += t.count[k];
   }
   // Each frame shares a total weight of about 1 among the components, so the counts add up to the
   // number of frames.
   EXPECT_NEAR(frameTotal, kFrames, 1e-3);
}
