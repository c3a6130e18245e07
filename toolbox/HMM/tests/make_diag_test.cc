/*
 * Checks how GMM::createDiagGMM lays out a mixture in a DiagGMM, and that it refuses covariances
 * that are not diagonal. The layout test reads the packed rows directly and then compares scores
 * with the source mixture. The refusal test builds its mixture through a factory that switches to
 * a stub covariance after the first Gaussian.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "DiagGMM.h"
#include "gmm_fixtures.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

// A covariance of another kind than the diagonal one.
class FullCovariance : public Covariance {
   // Both index operators return a reference to this one element, whatever the index.
   double value = 1;

 public:
   explicit FullCovariance(int n) : Covariance(n) {}
   void accumFrame(const float *) override {}
   void accumFrame(const std::vector<float> &) override {}
   void compute_determinant() const override {}
   double mahalanobisDistance(const float *, const double *) const override { return 0; }
   double &operator[](unsigned long) override { return value; }
   double &operator()(unsigned long, unsigned long) override { return value; }
   void reset() override {}
   Covariance *copy() override { return new FullCovariance(size()); }
   void invert() override {}
   void processMean(RCPtr<Mean>) override {}
   void printOn(std::ostream &out) const override { out << "<FullCovariance >"; }
};

// Diagonal for the first Gaussian, full for the others.
Covariance *diagonalThenFull(int n) {
   // The counter lasts for the whole process, so only the first call ever returns a diagonal
   // covariance. A second mixture built with this factory would hold full ones alone.
   static int made = 0;
   return made++ == 0 ? static_cast<Covariance *>(new DiagonalCovariance(n)) : new FullCovariance(n);
}

}  // namespace

TEST(CreateDiagGMM, PacksMeansInverseVariancesAndTheFoldedConstant) {
   const RCPtr<GMM> gmm = mixture({{{1, 2}, {4, 1}, -0.5}, {{0, 0}, {1, 1}, -1}});
   const std::unique_ptr<DiagGMM> packed(gmm->createDiagGMM());
   ASSERT_EQ(packed->getNbGauss(), 2);
   // The two means come first and zeros fill the next two entries.
   EXPECT_EQ(std::vector<float>(packed->meanRow(0), packed->meanRow(0) + 4), (std::vector<float>{1, 2, 0, 0}));
   const float *w = packed->weightRow(0);
   // Inverse variances are stored negated, followed by the log weight plus half the log
   // determinant: -0.5 + 0.5 ln 4 is about 0.193.
   EXPECT_EQ(std::vector<float>(w, w + 4),
             (std::vector<float>{-4, -1, -0.5f + static_cast<float>(0.5 * std::log(4.0)), 0}));
   // Unit inverse variances have a log determinant of 0, which leaves just the log weight.
   EXPECT_EQ(packed->weightRow(1)[2], -1.0f);
   // Scores are the mixture's own, negated.
   for (std::vector<float> frame : {std::vector<float>{3, 1}, {0.5f, -2}}) {
      // For (3, 1) Gaussian 0 costs 16 + 1 - 0.193 = 16.807 and Gaussian 1 costs 9 + 1 + 1 = 11,
      // so the mixture scores 11 and the packed form -11.
      EXPECT_NEAR(packed->score(frame.data()), -gmm->score(frame.data()).score, 1e-5);
   }
}

// The Gaussians packed before the refusal go with the unfinished mixture.
TEST(CreateDiagGMM, RefusesCovariancesThatAreNotDiagonal) {
   GMM mixed(3, 2, diagonalThenFull);
   EXPECT_EQ(thrownMessage([&] { mixed.createDiagGMM(); }), "Covariance not diagonal in GMM::createDiagGMM()");
}
