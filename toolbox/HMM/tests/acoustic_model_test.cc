/*
 * Checks how an acoustic model shares Gaussians, means and covariances between mixtures and keeps
 * that sharing through its text form. Mixtures are put into a model, toIDs collects their parts
 * into the sets, the model is printed and read back, and toPtrs links the parts again. Other tests
 * feed the reader reordered or malformed text and IDs that no set holds.
 */
#include "acoustic_model.h"

#include <gtest/gtest.h>

#include <sstream>

#include "nvtest.h"
#include "sets_fixtures.h"

using namespace NV;
using namespace NV::test;

namespace {

const char *const emptyModel =
    "<AcousticModel \n"
    "<covariances <CovarianceSet \n<covariances <Vector > >\n<nb_covariances 0>\n>\n>\n"
    "<means <MeanSet \n<means <Vector > >\n<nb_means 0>\n>\n>\n"
    "<gaussians <GaussianSet \n<gaussians <Vector > >\n<nb_gaussians 0>\n>\n>\n"
    "<gmms <GMMSet \n<gmms <Vector > >\n<nb_gmms 0>\n>\n>\n"
    ">\n";

// Goes through the typed operator>>, so the text must hold an AcousticModel; parse, used elsewhere
// here, yields an ObjectRef instead.
AcousticModel read(const std::string &text) {
   AcousticModel model;
   std::istringstream in(text);
   in >> model;
   return model;
}

// Two mixtures sharing their middle Gaussian; the first mixture's two
// Gaussians share a covariance.
struct SharingMixtures {
   RCPtr<GMM> a, b;

   // The sets are local and only build the parts; the handles a and b are what outlives the
   // constructor.
   SharingMixtures() {
      MeanSet means;
      for (double v : {1.0, 2.0, 3.0}) means.getIDFor(new Mean(2, v));
      CovarianceSet covariances;
      covariances.getIDFor(covariance2(1, 2));
      covariances.getIDFor(covariance2(3, 4));
      GaussianSet gaussians;
      // Each pair is a mean ID and a covariance ID: Gaussians 0 and 1 both name covariance 0, and
      // Gaussian 2 names covariance 1.
      for (const auto &[mean, cov] : {std::pair{0, 0}, {1, 0}, {2, 1}}) gaussians.getIDFor(gaussianNaming(mean, cov));
      // Until this call the Gaussians hold only IDs; after it Gaussians 0 and 1 point to one
      // covariance object.
      gaussians.toPtrs(means, covariances);
      a = mixtureOf(gaussians, {0, 1});
      b = mixtureOf(gaussians, {1, 2});
   }
};

}  // namespace

TEST(AcousticModel, NewModelPrintsFourEmptySetsAndReadsBack) {
   EXPECT_EQ(print(AcousticModel()), emptyModel);
   EXPECT_EQ(print(parse(emptyModel)), emptyModel);
}

TEST(AcousticModel, SharedParametersAreOneObjectAgainAfterPrintingAndReading) {
   const SharingMixtures mixtures;
   // Taken before toIDs, as the reference for the mixtures that come back at the end.
   const std::string aText = print(mixtures.a), bText = print(mixtures.b);
   AcousticModel model;
   model.getGMMs().getIDFor(mixtures.a);
   model.getGMMs().getIDFor(mixtures.b);
   model.toIDs();
   // Two mixtures of two Gaussians name four in all, but the shared one is stored once, which
   // leaves 3.
   EXPECT_EQ(model.getGaussians().size(), 3);
   EXPECT_EQ(model.getMeans().size(), 3);
   EXPECT_EQ(model.getCovariances().size(), 2);
   // The mixtures keep their handles in memory.
   EXPECT_EQ(&mixtures.a->getGaussian(1), &mixtures.b->getGaussian(0));
   const std::string text = print(model);
   model.toIDs();
   EXPECT_EQ(print(model), text) << "a second toIDs changes nothing";

   const ObjectRef read = parse(text);
   AcousticModel &back = object_cast<AcousticModel>(read);
   // The text holds only IDs, so the parts can be compared by address only after this call.
   back.toPtrs();
   const GMM &a = *back.getGMMs().getPtrFor(0), &b = *back.getGMMs().getPtrFor(1);
   EXPECT_EQ(&a.getGaussian(1), &b.getGaussian(0));
   EXPECT_EQ(&a.getGaussian(1), back.getGaussians().getPtrFor(1).get());
   // These compare pointers, not values: equal contents in two separate objects would fail here.
   EXPECT_EQ(a.getGaussian(0).getCovariance(), a.getGaussian(1).getCovariance());
   EXPECT_NE(b.getGaussian(0).getCovariance(), b.getGaussian(1).getCovariance());
   EXPECT_EQ(print(a), aText);
   EXPECT_EQ(print(b), bText);
}

TEST(AcousticModel, ItemsComeInAnyOrder) {
   const SharingMixtures mixtures;
   AcousticModel model;
   model.getGMMs().getIDFor(mixtures.a);
   model.toIDs();
   // The mixtures come before the Gaussians they name, and the Gaussians before their means and
   // covariances. Reading can accept this because IDs are looked up later, in toPtrs.
   const std::string reordered = "<AcousticModel <gmms " + print(model.getGMMs()) + "> <gaussians " +
                                 print(model.getGaussians()) + "> <means " + print(model.getMeans()) +
                                 "> <covariances " + print(model.getCovariances()) + "> >";
   EXPECT_EQ(print(read(reordered)), print(model));
}

TEST(AcousticModel, ReaderRefusesMalformedText) {
   const std::pair<std::string, std::string> cases[] = {
       {"<AcousticModel x", "AcousticModel::readFrom : Parse error: '<' expected"},
       {"<AcousticModel <hmms <GMMSet > > >", "AcousticModel::readFrom : unknown argument: hmms"},
       {"<AcousticModel <means MeanSet > >", "AcousticModel::readFrom : Parse error trying to build means"},
       {"<AcousticModel <means <MeanSet > x> >", "AcousticModel::readFrom : Parse error: '>' expected "},
       {"<AcousticModel <gmms " + print(GaussianSet()) + "> >",
        "ObjectParser::isValidType : Parser expected type GMMSet and got GaussianSet"},
       {"<AcousticModel <means <MeanSet <nb_means 1> > > >", "MeanSet::readFrom : Parse error trying to build nb_means"},
   };
   for (const auto &[text, message] : cases)
      EXPECT_EQ(thrownMessage([&] { read(text); }), message) << text;
}

// The mixture names Gaussian 0 while the Gaussian set is empty. GMM::toPtrsUsing collects what it
// finds in a separate list first, so after the failure the mixture still prints as it did.
TEST(AcousticModel, ToPtrsRefusesIDsBeyondTheSets) {
   const std::string gmm = print(mixtureNaming({0}));
   AcousticModel model = read("<AcousticModel <gmms <GMMSet <gmms <Vector " + gmm + " > > > > >");
   EXPECT_EQ(thrownMessage([&] { model.toPtrs(); }), "Invalid gaussian ID");
   EXPECT_EQ(print(model.getGMMs().getPtrFor(0)), gmm);

   std::istringstream("<AcousticModel <gaussians <GaussianSet <gaussians <Vector " + print(gaussianNaming(0, 0)) +
                      " > > > > >") >>
       model;
   // The Gaussian names mean 0 and covariance 0, and neither exists. The covariance is reported
   // because Gaussian::toPtrsUsing looks it up before the mean.
   EXPECT_EQ(thrownMessage([&] { model.toPtrs(); }), "Invalid covariance ID");
}
