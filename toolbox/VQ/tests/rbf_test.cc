/*
 * Checks a codebook that also keeps inverse variances for each codeword: how training derives
 * them, how they weigh the distances of calcDist while getClassID ignores them, and what the fault
 * check, the printer and the parser make of them. Training sets of two frames and one-dimensional
 * literals keep the expected values easy to work out by hand.
 */
#include "RBF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "model_fixtures.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

TEST(RBF, InverseVariancesWeighTheDistance) {
   Frames data({{0, 0}, {2, 4}});
   RBF rbf;
   rbf.train(1, data.pointers, 2, false);
   EXPECT_EQ(rbf[0], (std::vector<float>{1, 2}));
   // The elements {0, 2} and {0, 4} have variances 1 and 4 when divided by the number of frames,
   // hence 1 and 0.25.
   EXPECT_EQ(rbf.inverseVariances(0), (std::vector<float>{1, 0.25f}));
   // The first point is 2 away in the element of weight 1, the second 4 away in the element of
   // weight 0.25: 4 * 1 and 16 * 0.25 are both 4, though the second's plain distance is 16.
   const float near[] = {3, 2}, far[] = {1, 6};
   float d;
   rbf.calcDist(near, &d);
   EXPECT_EQ(d, 4);
   rbf.calcDist(far, &d);
   EXPECT_EQ(d, 4);
   EXPECT_EQ(VQ::euclidian(rbf[0].data(), far, 2), 16);
}

TEST(RBF, ConstantElementGivesInfiniteWeight) {
   Frames data({{1, 0}, {1, 2}});
   RBF rbf;
   rbf.train(1, data.pointers, 2, false);
   EXPECT_TRUE(std::isinf(rbf.inverseVariances(0)[0]));
   // The first element must differ from the mean 1. At the mean the product would be 0 times
   // infinity, a NaN, and not the infinity tested here.
   const float x[] = {2, 1};
   float d;
   rbf.calcDist(x, &d);
   EXPECT_TRUE(std::isinf(d));
}

TEST(RBF, ClassesComeFromThePlainDistance) {
   // Class 1 is nearer by the weighted distance, class 0 by the plain one.
   RBF rbf = readModel<RBF>(
       "<RBF <means <Vector <Vector 0 > <Vector 3 > > > <covar <Vector <Vector 100 > <Vector 0.01 > > > <length 1> >");
   const float x = 1;
   // calcDist writes one distance per codeword, so the array needs two places. Here they are 1 *
   // 100 = 100 and 4 * 0.01 = 0.04, against plain distances of 1 and 4.
   float d[2];
   rbf.calcDist(&x, d);
   EXPECT_GT(d[0], d[1]);
   EXPECT_EQ(rbf.getClassID(&x, nullptr), 0);
}

TEST(RBF, NoFramesNeverDivideByZero) {
   RBF rbf;
   rbf.train(2, {}, 2, false);
   // Two codewords were asked for, but without frames training stays at the single one it starts
   // from.
   ASSERT_EQ(rbf.nbClasses(), 1);
   // NaN compares unequal to itself, so it has to be tested with isnan.
   EXPECT_TRUE(std::isnan(rbf.inverseVariances(0)[0]));
}

TEST(RBF, FaultsOfModelsReadFromText) {
   // The last model also lacks inverse variances, yet the fault names its means: those are checked
   // first.
   const std::pair<const char *, const char *> cases[] = {
       {"<RBF <means <Vector <Vector 0 > <Vector 3 > > > <covar <Vector <Vector 1 > > > <length 1> >",
        "The model has fewer inverse variances than means"},
       {"<RBF <means <Vector <Vector 0 1 > > > <covar <Vector <Vector 1 > > > <length 2> >",
        "The model's inverse variances are not all of length 2"},
       {"<RBF <means <Vector <Vector 0 1 > > > <length 3> >", "The codebook's means are not all of length 3"},
   };
   for (const auto &[text, fault] : cases) EXPECT_EQ(readModel<RBF>(text).fault(), fault) << text;
}

TEST(RBF, TextFormRoundTrips) {
   srand(2);
   Frames data({{0, 0}, {1, 3}, {10, 10}, {12, 9}, {11, 13}, {-1, 2}});
   RBF rbf;
   capturedStderr([&] { rbf.train(2, data.pointers, 2, false); });
   const std::string text = print(rbf);
   EXPECT_EQ(text.substr(0, 13), "<RBF \n<means ");
   ObjectRef back = parse(text);
   const RBF &read = object_cast<RBF>(back);
   EXPECT_EQ(read.getLength(), 2);
   ASSERT_EQ(read.nbClasses(), 2);
   for (int i = 0; i < 2; i++)
      for (int j = 0; j < 2; j++) {
         EXPECT_NEAR(read[i][j], rbf[i][j], 1e-5 * std::fabs(rbf[i][j]) + 1e-6);
         // The inverse variances get a purely relative tolerance, without the small absolute term
         // that the means need near zero.
         EXPECT_NEAR(read.inverseVariances(i)[j], rbf.inverseVariances(i)[j],
                     1e-5 * std::fabs(rbf.inverseVariances(i)[j]));
      }
   EXPECT_EQ(thrownMessage([] { parse("<RBF <sigma 1> >"); }), "RBF::readFrom : unknown argument: sigma");
}
