// The mixture: scoring, its mode cycle, its text form and training.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gmm.h"
#include "gmm_fixtures.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

const double nan_ = std::numeric_limits<double>::quiet_NaN();

// Two Gaussians of dimension 2 with unit inverse variances.
RCPtr<GMM> twoUnit(double w0, double w1) {
   return mixture({{{0, 0}, {1, 1}, w0}, {{4, 0}, {1, 1}, w1}});
}

// The pooled covariance of the nearest-mean search, as minDistance makes it.
DiagonalCovariance pooledOf(const std::vector<Component> &components) {
   const int dim = static_cast<int>(components[0].mean.size());
   DiagonalCovariance pooled(dim);
   double total = 0;
   for (const Component &c : components) {
      for (int j = 0; j < dim; j++) pooled[j] += c.count / c.inverse[j];
      total += c.count;
   }
   for (int j = 0; j < dim; j++) pooled[j] = total / pooled[j];
   pooled.setMode(Covariance::INVERSE);
   return pooled;
}

}  // namespace

TEST(GMMScore, BestGaussianWithWeights) {
   RCPtr<GMM> gmm = mixture({{{0, 0}, {1, 1}, std::log(0.5)}, {{4, 0}, {4, 1}, std::log(0.5)}});
   float x[] = {3, 1};
   const Score s = gmm->score(x);
   // Gaussian 1: 4 * 1 + 1 - 0.5 ln 4 - ln 0.5; Gaussian 0: 9 + 1 - ln 0.5.
   EXPECT_EQ(s.gaussian, 1);
   EXPECT_FLOAT_EQ(s.score, static_cast<float>(5 - 0.5 * std::log(4.0) - std::log(0.5)));
   EXPECT_EQ(s.frame, x);
   EXPECT_EQ(s.gmm, gmm.get());

   float far[] = {-3, 0};
   EXPECT_EQ(gmm->score(far).gaussian, 0);
   // minDistance ignores weights: a heavy weight does not pull the frame.
   RCPtr<GMM> weighted = twoUnit(-100, 0);
   float near0[] = {1, 0};
   EXPECT_EQ(weighted->score(near0).gaussian, 1);
   EXPECT_EQ(weighted->minDistance(near0, weighted->getGaussian(0).getCovariance()).gaussian, 0);
}

TEST(GMMScore, TiesNanAndEmptyMixtures) {
   float x[] = {2, 0};
   const struct {
      RCPtr<GMM> gmm;
      float score;
      int gaussian;
   } cases[] = {
       {mixture({}), FLT_MAX, 0},            // no Gaussians
       {twoUnit(0, 0), 4, 0},                // a tie keeps the lower index
       {twoUnit(nan_, 0), 4, 1},             // a NaN never wins
       {twoUnit(nan_, nan_), FLT_MAX, 0},    // nothing but NaN
   };
   for (const auto &c : cases) {
      const Score s = c.gmm->score(x);
      EXPECT_EQ(s.score, c.score);
      EXPECT_EQ(s.gaussian, c.gaussian);
   }
}

TEST(GMM, ScoringInAccumulateModeIsRefused) {
   GMM gmm(1, 2, NewDiagonalCovariance);
   float x[] = {0, 0};
   EXPECT_EQ(thrownMessage([&] { gmm.score(x); }), "DiagonalCovariance::mahalanobisDistance");
}

TEST(GMM, ToRealTakesLogWeightsOnce) {
   GMM gmm(2, 1, NewDiagonalCovariance);
   const float a[] = {1}, b[] = {2}, c[] = {3};
   gmm.accum_to_gaussian(0, a);
   gmm.accum_to_gaussian(1, b);
   gmm.accum_to_gaussian(1, c);
   gmm.to_real();
   EXPECT_EQ(gmm.getMode(), GMM::REAL);
   EXPECT_EQ(gmm.getNbFramesAligned(), 3);
   EXPECT_FLOAT_EQ(gmm.getApriori(0), std::log(1.0f / 3));
   EXPECT_FLOAT_EQ(gmm.getApriori(1), std::log(2.0f / 3));
   const std::string once = print(gmm);
   gmm.to_real();
   EXPECT_EQ(print(gmm), once);
   gmm.reset_to_accum_mode();
   EXPECT_EQ(gmm.getMode(), GMM::ACCUM);
   EXPECT_EQ(gmm.getApriori(1), 0);
   EXPECT_EQ(gmm.getNbFramesAligned(), 0);
}

TEST(GMMText, RoundTripsAndStartsAsWritten) {
   RCPtr<GMM> gmm = twoUnit(std::log(0.25), std::log(0.75));
   const std::string text = print(*gmm);
   EXPECT_EQ(text.substr(0, text.find("<gaussians")),
             "<GMM \n<nb_gaussians 2>\n<mode 0>\n<nb_frames_aligned 100>\n<dimensions 2>\n"
             "<apriori <Vector  -1.38629 -0.287682 > >\n");
   ObjectRef back = parse(text);
   EXPECT_EQ(print(back), text);
   float x[] = {1, 1};
   EXPECT_NEAR(object_cast<GMM>(back).score(x).score, gmm->score(x).score, 1e-5);

   // The empty mixture and the dimension-0 one read back too.
   for (const std::string &t : {print(GMM()), print(GMM(2, 0, NewDiagonalCovariance))})
      EXPECT_EQ(print(parse(t)), t);
}

TEST(GMMText, RefusesBadTexts) {
   const std::string gaussian1 = print(GMM(1, 1, NewDiagonalCovariance));
   std::string longer = gaussian1;
   longer.replace(longer.find("<nb_gaussians 1>"), 16, "<nb_gaussians 3>");
   std::string wider = gaussian1;
   wider.replace(wider.find("<dimensions 1>"), 14, "<dimensions 4>");
   const struct {
      std::string text, message;
   } cases[] = {
       {"<GMM x>", "GMM::readFrom : Parse error: '<' expected"},
       {"<GMM <weights 1> >", "GMM::readFrom : unknown argument: weights"},
       {"<GMM <mode x> >", "GMM::readFrom : Parse error trying to build mode"},
       {"<GMM <dimensions -1> >", "GMM::readFrom : dimensions out of range: -1"},
       {"<GMM <nb_gaussians -1> >", "GMM::readFrom : nb_gaussians out of range: -1"},
       // Lists shorter or longer than nb_gaussians would be indexed past their end.
       {"<GMM <nb_gaussians 2> >", "GMM::readFrom : nb_gaussians does not match the lists"},
       {"<GMM <nb_gaussians 1> <apriori <Vector 0 > > <gaussianIDs <Vector 0 1 > > >",
        "GMM::readFrom : nb_gaussians does not match the lists"},
       {longer, "GMM::readFrom : nb_gaussians does not match the lists"},
       {wider, "GMM::readFrom : a Gaussian's dimension differs from the mixture's"},
       {"<GMM <gaussians <Vector <Mean <dimension 0> > > > >",
        "Something is wrong in RCPtr::operator=, this should not happen."},
   };
   for (const auto &c : cases) EXPECT_EQ(thrownMessage([&] { parse(c.text); }), c.message) << c.text;
   // Gaussians in ID form read, but cannot be scored until their handles return.
   GMM ids;
   std::istringstream in("<GMM <nb_gaussians 1> <apriori <Vector 0 > > <gaussianIDs <Vector 7 > > >");
   in >> ids;
   EXPECT_EQ(ids.fault(), "The mixture's lists do not hold nb_gaussians entries");
   EXPECT_EQ(twoUnit(0, 0)->fault(), "");
}

TEST(GMMTraining, InitOnOneGaussianTakesEveryFrame) {
   Frames frames({{1, 2}, {3, 6}});
   GMM gmm(1, 2, NewDiagonalCovariance);
   gmm.init(frames.pointers);
   EXPECT_EQ(gmm.getMode(), GMM::REAL);
   EXPECT_EQ(gmm.getApriori(0), 0);
   EXPECT_EQ((*gmm.getGaussian(0).getMean())[1], 4);
   EXPECT_EQ(gmm.getGaussian(0).get_accum_count(), 2);
}

TEST(GMMTraining, RefusesWhatWouldDivideByZero) {
   Frames frames({{1, 2}});
   GMM empty(0, 2, NewDiagonalCovariance);
   EXPECT_EQ(thrownMessage([&] { empty.init(frames.pointers); }), "GMM::init : the mixture has no Gaussians");
   EXPECT_EQ(thrownMessage([&] { empty.kmeans2(frames.pointers, &empty); }),
             "GMM::kmeans2 : the mixture has no Gaussians");
   EXPECT_EQ(thrownMessage([&] { empty.split1(); }), "GMM::split1 : the mixture has no Gaussians");
   RCPtr<GMM> gmm = twoUnit(0, 0);
   const std::string before = print(*gmm);
   EXPECT_EQ(thrownMessage([&] { gmm->kmeans2({}, gmm.get()); }), "GMM::kmeans2 : no frames");
   // A reference with more Gaussians would assign frames past the list; the
   // mixture is left as it was.
   GMM one(1, 2, NewDiagonalCovariance);
   float far[] = {4, 0};
   EXPECT_EQ(thrownMessage([&] { one.kmeans2({far}, gmm.get()); }),
             "GMM::kmeans2 : the reference has more Gaussians than the mixture");
   EXPECT_EQ(print(*gmm), before);
}

TEST(GMMTraining, KMeansGivesEveryGaussianAFrame) {
   // All frames near Gaussian 0: Gaussian 1 gets one random frame.
   Frames frames({{0, 0}, {0.5f, 0}, {-0.5f, 0}});
   RCPtr<GMM> gmm = twoUnit(0, 0);
   gmm->kmeans2(frames.pointers, gmm.get());
   EXPECT_EQ(gmm->getMode(), GMM::REAL);
   EXPECT_EQ(gmm->getGaussian(0).get_accum_count(), 3);
   EXPECT_EQ(gmm->getGaussian(1).get_accum_count(), 1);
   EXPECT_EQ(gmm->getNbFramesAligned(), 4);
   const double m = (*gmm->getGaussian(1).getMean())[0];
   EXPECT_TRUE(m == 0 || m == 0.5 || m == -0.5) << m;
}

TEST(GMMTraining, BinarySplitPerturbsCopies) {
   RCPtr<GMM> gmm = mixture({{{0, 2}, {1, 1}, 0}});
   gmm->binary_split();
   ASSERT_EQ(gmm->getNbGaussians(), 2u);
   EXPECT_EQ(gmm->getMode(), GMM::REAL);
   EXPECT_EQ(gmm->getApriori(1), 0);
   const Mean &copy = *gmm->getGaussian(1).getMean();
   EXPECT_EQ(copy[0], 0);
   EXPECT_GE(copy[1], 1.9802);
   EXPECT_LE(copy[1], 2.0198);
   EXPECT_EQ((*gmm->getGaussian(0).getMean())[1], 2);
   EXPECT_NE(gmm->getGaussian(1).getMean(), gmm->getGaussian(0).getMean());
}

TEST(GMMTraining, Split1CopiesTheFirstMostPopulated) {
   GMM gmm(3, 1, NewDiagonalCovariance);
   const int counts[] = {5, 9, 9};
   const float values[] = {1, 100, 200};
   for (int k = 0; k < 3; k++)
      for (int n = 0; n < counts[k]; n++) gmm.accum_to_gaussian(k, &values[k]);
   gmm.to_real();
   gmm.split1();
   ASSERT_EQ(gmm.getNbGaussians(), 4u);
   EXPECT_NEAR((*gmm.getGaussian(3).getMean())[0], 100, 0.0005);
   EXPECT_EQ(gmm.getGaussian(3).get_accum_count(), 9);
}

TEST(GMMTraining, AdaptMapMovesMeansByRelevance) {
   RCPtr<GMM> gmm = twoUnit(0, 0);
   // 15 frames averaging (1, 0.5) near Gaussian 0: alpha = 15 / 30.
   std::vector<std::vector<float>> values;
   for (int n = 0; n < 15; n++) values.push_back({n % 2 ? 0.5f : 1.5f, 0.5f});
   values[14] = {1, 0.5f};
   Frames frames(values);
   const std::string err = capturedStderr([&] { gmm->adaptMAP(frames.pointers, gmm.get()); });
   const Mean &m0 = *gmm->getGaussian(0).getMean();
   EXPECT_NEAR(m0[0], 0.5 * (7 * 0.5 + 7 * 1.5 + 1) / 15, 1e-6);
   EXPECT_NEAR(m0[1], 0.25, 1e-6);
   EXPECT_EQ((*gmm->getGaussian(1).getMean())[0], 4);
   EXPECT_EQ(err, "no data for gaussian 1\n");
   EXPECT_EQ(gmm->getApriori(0), 0);
}

// A list of frames is scored in tiles, with the Gaussians side by side; one
// frame at a time goes Gaussian by Gaussian. Both must agree to the bit, ties, NaNs,
// infinities and every size included. The nearest-mean search of training
// is held against its one-frame form with the pooled covariance made here.
TEST(GMMScore, ListOfFramesMatchesOneFrameAtATime) {
   std::mt19937 gen(5);
   std::uniform_int_distribution<int> small(-2, 2);
   std::normal_distribution<double> value(0, 3);
   std::uniform_real_distribution<double> positive(0.2, 4);
   const double specials[] = {nan_, INFINITY, -INFINITY};
   for (int dim : {1, 3, 4, 5, 39}) {
      for (int gaussians : {1, 3, 4, 5, 64}) {
         for (int round = 0; round < 6; round++) {
            const bool ties = round % 2 == 0, special = round >= 4;
            auto draw = [&] { return ties ? static_cast<double>(small(gen)) : value(gen); };
            std::vector<Component> components(gaussians);
            for (Component &c : components) {
               for (int j = 0; j < dim; j++) {
                  c.mean.push_back(special && gen() % 16 == 0 ? specials[gen() % 3] : draw());
                  c.inverse.push_back(ties ? 1.0 : positive(gen));
               }
               c.logWeight = special && gen() % 8 == 0 ? specials[gen() % 3] : (ties ? 0.0 : -positive(gen));
               c.count = 1 + static_cast<int>(gen() % 50);
            }
            const RCPtr<GMM> gmm = mixture(components);
            // Tiles of 15 frames, the last one short by each possible remainder.
            std::vector<std::vector<float>> values(31 + round % 3, std::vector<float>(dim));
            std::vector<float *> frames;
            for (auto &frame : values) {
               for (float &v : frame) v = static_cast<float>(draw());
               frames.push_back(frame.data());
            }
            DiagonalCovariance pooled = pooledOf(components);

            const std::vector<Score> scores = gmm->score(frames), nearest = gmm->minDistance(frames);
            ASSERT_EQ(scores.size(), frames.size());
            ASSERT_EQ(nearest.size(), frames.size());
            for (std::size_t f = 0; f < frames.size(); f++) {
               const Score one = gmm->score(frames[f]), near = gmm->minDistance(frames[f], &pooled);
               for (const auto &[list, single] : {std::pair(scores[f], one), std::pair(nearest[f], near)}) {
                  EXPECT_EQ(list.gaussian, single.gaussian) << dim << " " << gaussians << " " << round;
                  EXPECT_EQ(std::bit_cast<std::uint32_t>(list.score), std::bit_cast<std::uint32_t>(single.score));
                  EXPECT_EQ(list.frame, frames[f]);
                  EXPECT_EQ(list.gmm, gmm.get());
               }
            }
         }
      }
   }
}

// The nearest-mean search of a list screens Gaussians out before summing;
// whatever the data, it must find what the one-frame search finds, to the
// bit. Clustered data has the screen rule out nearly every Gaussian; the
// other shapes put it where it must rule out nothing: scores that tie once
// rounded to float, zero, negative and huge weights, huge and tiny means and
// frames, and frames with NaNs and infinities.
TEST(GMMScore, ScreenedNearestMeanMatchesOneFrameAtATime) {
   enum Shape { clustered, floatTies, zeroWeight, negativeWeight, hugeWeights, hugeMeans, hugeFrames, tiny, specials };
   std::mt19937 gen(9);
   std::normal_distribution<double> normal(0, 1);
   for (Shape shape : {clustered, floatTies, zeroWeight, negativeWeight, hugeWeights, hugeMeans, hugeFrames, tiny,
                       specials})
      for (int dim : {5, 39})
         for (int gaussians : {7, 64}) {
            const double scale = shape == tiny ? 1e-30 : 1;
            std::vector<std::vector<double>> centres(8, std::vector<double>(dim));
            for (auto &c : centres)
               for (double &v : c) v = scale * 10 * normal(gen);
            std::vector<Component> components(gaussians);
            for (int k = 0; k < gaussians; k++) {
               Component &c = components[k];
               for (int j = 0; j < dim; j++) {
                  const double centre = centres[k % 8][j];
                  // Ties: every mean within a thousandth of one centre and
                  // small weights, so that the determinant term outweighs the
                  // distances and their differences vanish in a float score.
                  c.mean.push_back(shape == floatTies ? centres[0][j] + 1e-3 * normal(gen)
                                                      : centre + scale * normal(gen));
                  c.inverse.push_back(shape == floatTies ? 1e-6 : 0.5 + std::fabs(normal(gen)));
               }
               if (shape == hugeMeans && k % 3 == 0) c.mean[k % dim] = 1e200;
               if (shape == hugeWeights) std::fill(c.inverse.begin(), c.inverse.end(), 1e300);
               c.logWeight = 0;
            }
            if (shape == zeroWeight) components[1].inverse[0] = 0;
            if (shape == negativeWeight) components[2].inverse[dim - 1] = -1e-3;
            const RCPtr<GMM> gmm = mixture(components);
            std::vector<std::vector<float>> values(40, std::vector<float>(dim));
            for (std::size_t f = 0; f < values.size(); f++)
               for (int j = 0; j < dim; j++) {
                  double v = centres[shape == floatTies ? 0 : f % 8][j] + scale * normal(gen);
                  if (shape == hugeFrames && f % 4 == 0) v = (j % 2 ? -3e38 : 3e38);
                  if (shape == specials && f % 5 == 0 && static_cast<std::size_t>(j) == f % dim)
                     v = f % 10 ? INFINITY : nan_;
                  values[f][j] = static_cast<float>(v);
               }
            std::vector<float *> frames;
            for (auto &frame : values) frames.push_back(frame.data());
            DiagonalCovariance pooled = pooledOf(components);
            const std::vector<Score> nearest = gmm->minDistance(frames);
            ASSERT_EQ(nearest.size(), frames.size());
            for (std::size_t f = 0; f < frames.size(); f++) {
               const Score one = gmm->minDistance(frames[f], &pooled);
               EXPECT_EQ(nearest[f].gaussian, one.gaussian) << shape << " " << dim << " " << gaussians << " " << f;
               EXPECT_EQ(std::bit_cast<std::uint32_t>(nearest[f].score), std::bit_cast<std::uint32_t>(one.score))
                   << shape << " " << dim << " " << gaussians << " " << f;
            }
         }
   // No Gaussians at all: every frame gets the start of the search.
   std::vector<float> frame(3, 1.0f);
   GMM empty(0, 3, NewDiagonalCovariance);
   const std::vector<Score> none = empty.minDistance({frame.data(), frame.data()});
   ASSERT_EQ(none.size(), 2u);
   EXPECT_EQ(none[1].gaussian, 0);
   EXPECT_EQ(none[1].score, FLT_MAX);
}
