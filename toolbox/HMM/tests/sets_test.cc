/*
 * Exercises the ID-numbered sets that let means, covariances, Gaussians and mixtures be stored
 * once and referred to by number. Objects enter a set through getIDFor, which hands out positions
 * by object identity, and come back through getPtrFor. The later tests run the full cycle: handles
 * are turned into IDs while the sets fill, the sets are printed and read, and the IDs are turned
 * back into handles. The sets an ID refers to must be read before toPtrs can resolve it.
 */
#include "sets.h"

#include <gtest/gtest.h>

#include <sstream>

#include "nvtest.h"
#include "sets_fixtures.h"

using namespace NV;
using namespace NV::test;

namespace {

template <class Set>
Set read(const std::string &text) {
   // Streaming into a named set type runs that type's own reader, so the messages tested are the
   // ones it gives.
   Set set;
   std::istringstream in(text);
   in >> set;
   return set;
}

// Lookups of IDs outside the list, on a set holding one element.
template <class Set, class T>
void expectLookupsBounded(RCPtr<T> element, const std::string &message) {
   Set set;
   EXPECT_EQ(set.getIDFor(element), 0);
   EXPECT_EQ(set.getPtrFor(0).get(), element.get());
   // With one element, ID 1 is the first past the end, and the rest cover negative values and both
   // ends of int. The minimum is written as a subtraction because 2147483648 is itself too large
   // for an int literal.
   for (int id : {1, -1, -2147483647 - 1, 2147483647})
      EXPECT_EQ(thrownMessage([&] { set.getPtrFor(id); }), message) << id;
   // A refused lookup must not have grown the list.
   EXPECT_EQ(set.size(), 1);
}

}  // namespace

TEST(SharedSet, IDsFollowObjectIdentityInOrderOfFirstAppearance) {
   GaussianSet set;
   // These two have equal contents but are separate objects, so they must get separate IDs.
   // Comparing by value would merge them, and a later change to one would then affect users of the
   // other.
   const RCPtr<Gaussian> a = newGaussian(2), equalToA = newGaussian(2);
   const RCPtr<Gaussian> sameAsA = a;
   EXPECT_EQ(set.getIDFor(a), 0);
   EXPECT_EQ(set.getIDFor(sameAsA), 0);
   EXPECT_EQ(set.size(), 1);
   EXPECT_EQ(set.getIDFor(equalToA), 1);
   EXPECT_EQ(set.getIDFor(a), 0);
   EXPECT_EQ(set.size(), 2);
   EXPECT_EQ(set.getPtrFor(1).get(), equalToA.get());
}

TEST(SharedSet, LookupsOutsideTheListAreRefused) {
   expectLookupsBounded<CovarianceSet>(RCPtr<Covariance>(new DiagonalCovariance(2)), "Invalid covariance ID");
   expectLookupsBounded<MeanSet>(RCPtr<Mean>(new Mean(2, 0.0)), "Invalid mean ID");
   expectLookupsBounded<GaussianSet>(newGaussian(2), "Invalid gaussian ID");
   expectLookupsBounded<GMMSet>(RCPtr<GMM>(new GMM(1, 2, NewDiagonalCovariance)), "Invalid gmm ID");
}

TEST(SharedSet, EmptySetsPrintFourLinesThatReadBack) {
   const std::pair<std::string, std::string> cases[] = {
       {print(CovarianceSet()), "<CovarianceSet \n<covariances <Vector > >\n<nb_covariances 0>\n>\n"},
       {print(MeanSet()), "<MeanSet \n<means <Vector > >\n<nb_means 0>\n>\n"},
       {print(GaussianSet()), "<GaussianSet \n<gaussians <Vector > >\n<nb_gaussians 0>\n>\n"},
       {print(GMMSet()), "<GMMSet \n<gmms <Vector > >\n<nb_gmms 0>\n>\n"},
   };
   // The printed form is checked literally first, then through a read and a second print, so a
   // change to both printer and reader still fails here.
   for (const auto &[printed, expected] : cases) {
      EXPECT_EQ(printed, expected);
      EXPECT_EQ(print(parse(printed)), expected);
   }
}

TEST(SharedSet, TextFormReadsBackWhatItPrints) {
   MeanSet means;
   // Adding goes through getIDFor too: an object not yet in the set is appended, and the set's
   // handle keeps it alive.
   means.getIDFor(new Mean(2, 1.5));
   means.getIDFor(new Mean(2, -3.0));
   CovarianceSet covariances;
   covariances.getIDFor(new DiagonalCovariance(3));
   GaussianSet gaussians;
   gaussians.getIDFor(newGaussian(2));
   gaussians.getIDFor(newGaussian(2));
   GMMSet gmms;
   gmms.getIDFor(new GMM(2, 2, NewDiagonalCovariance));
   for (const std::string &text : {print(means), print(covariances), print(gaussians), print(gmms)}) {
      const ObjectRef back = parse(text);
      EXPECT_EQ(print(back), text);
   }
   EXPECT_EQ(object_cast<MeanSet>(parse(print(means))).size(), 2);
}

TEST(SharedSet, ItemsComeInAnyOrderAndOlderListWordsRead) {
   // The count stands before its list here, so it can be compared with the list's length only once
   // both have been read. The list also opens with the word unknown where the printer writes
   // Vector.
   const std::string text = "<CovarianceSet <nb_covariances 1> <covariances <unknown <DiagonalCovariance "
                            "<dimension 1> <mode 3> <data 2> > > > >";
   const CovarianceSet set = read<CovarianceSet>(text);
   EXPECT_EQ(set.size(), 1);
   // The stored 2 comes back unchanged; reading a covariance does no conversion, whatever its
   // mode.
   EXPECT_EQ((*set.getPtrFor(0))[0], 2.0);
}

TEST(SharedSet, ReaderRefusesMalformedText) {
   const std::pair<const char *, const char *> cases[] = {
       {"<MeanSet x", "MeanSet::readFrom : Parse error: '<' expected"},
       {"<MeanSet <size 1> >", "MeanSet::readFrom : unknown argument: size"},
       {"<MeanSet <nb_means 0 0> >", "MeanSet::readFrom : Parse error: '>' expected "},
       {"<MeanSet <nb_means x> >", "MeanSet::readFrom : Parse error trying to build nb_means"},
       // A count that disagrees with the list would let IDs point past it.
       {"<MeanSet <nb_means 3> >", "MeanSet::readFrom : Parse error trying to build nb_means"},
       {"<MeanSet <nb_means -1> >", "MeanSet::readFrom : Parse error trying to build nb_means"},
       {"<MeanSet <nb_means 2147483647> >", "MeanSet::readFrom : Parse error trying to build nb_means"},
       {"<MeanSet <means <Vector <Mean <dimension 1> <data 0> > > > <nb_means 2> >",
        "MeanSet::readFrom : Parse error trying to build nb_means"},
       {"<MeanSet <means <Matrix > > >", "Parser expected type unknown and got Matrix"},
       {"<MeanSet <means <Vector ( > > >", "Expected '<' or '{' (got '(')"},
   };
   for (const auto &[text, message] : cases)
      EXPECT_EQ(thrownMessage([&] { read<MeanSet>(text); }), message) << text;
   // A well-formed text of another set type is refused by its name, even though it holds no
   // elements.
   EXPECT_EQ(thrownMessage([] { read<MeanSet>("<GMMSet >"); }),
             "ObjectParser::isValidType : Parser expected type MeanSet and got GMMSet");
}

TEST(SharedSet, RefusedCountLeavesTheSetAsItsList) {
   // No count is given here, so it is optional, and the list alone sets the size.
   MeanSet set = read<MeanSet>("<MeanSet <means <Vector <Mean <dimension 1> <data 0> > > > >");
   std::istringstream in("<MeanSet <nb_means 5> >");
   // The helper swallows the exception and its message is ignored, because what matters is the
   // state of the set afterwards.
   thrownMessage([&] { in >> set; });
   // The second text brings no list, so the one mean read earlier stays. Had the refused 5 been
   // kept as the size, ID 1 would pass the bounds check and reach past the list.
   EXPECT_EQ(set.size(), 1);
   EXPECT_EQ(thrownMessage([&] { set.getPtrFor(1); }), "Invalid mean ID");
}

TEST(GaussianIDs, SharedPartsAreWrittenOnceAndSharedAgainAfterReading) {
   // Two Gaussians sharing one mean, each with its own covariance.
   MeanSet startMeans;
   startMeans.getIDFor(new Mean(2, 0.5));
   CovarianceSet startCovariances;
   startCovariances.getIDFor(covariance2(1, 2));
   startCovariances.getIDFor(covariance2(3, 4));
   const RCPtr<Gaussian> first = gaussianNaming(0, 0), second = gaussianNaming(0, 1);
   first->toPtrsUsing(startMeans, startCovariances);
   second->toPtrsUsing(startMeans, startCovariances);
   ASSERT_EQ(second->getMean(), first->getMean());
   // These texts must be taken now, while the Gaussians hold real parts. The set below shares the
   // same objects by handle, so toIDs will switch first and second to ID form as well.
   const std::string firstText = print(first), secondText = print(second);

   GaussianSet gaussians;
   gaussians.getIDFor(first);
   gaussians.getIDFor(second);
   MeanSet means;
   CovarianceSet covariances;
   // Both sets start empty and are filled on the way. The shared mean is met twice but gets the
   // single ID 0, while the two covariances get 0 and 1.
   gaussians.toIDs(means, covariances);
   EXPECT_EQ(means.size(), 1);
   EXPECT_EQ(covariances.size(), 2);
   const std::string text = print(gaussians);
   EXPECT_EQ(text.find("<mean "), std::string::npos);
   // The first and last occurrences differ, so the mean's ID appears at least twice, once for each
   // Gaussian.
   EXPECT_NE(text.find("<meanID 0>"), text.rfind("<meanID 0>"));
   EXPECT_NE(text.find("<covarianceID 1>"), std::string::npos);

   GaussianSet back = read<GaussianSet>(text);
   const MeanSet meansBack = read<MeanSet>(print(means));
   const CovarianceSet covariancesBack = read<CovarianceSet>(print(covariances));
   back.toPtrs(meansBack, covariancesBack);
   // Sharing is checked by address: both Gaussians must point at the one mean in the set that was
   // read back, not at equal copies.
   EXPECT_EQ(back.getPtrFor(0)->getMean(), meansBack.getPtrFor(0).get());
   EXPECT_EQ(back.getPtrFor(1)->getMean(), meansBack.getPtrFor(0).get());
   EXPECT_NE(back.getPtrFor(0)->getCovariance(), back.getPtrFor(1)->getCovariance());
   // Matching the texts taken before toIDs shows that no value was lost over the whole cycle.
   EXPECT_EQ(print(back.getPtrFor(0)), firstText);
   EXPECT_EQ(print(back.getPtrFor(1)), secondText);
}

TEST(GaussianIDs, MixtureTakesItsGaussiansOnlyWhenAllFit) {
   GaussianSet gaussians;
   gaussians.getIDFor(newGaussian(2));
   // This one has dimension 3 against the mixture's 2, so ID 1 is in range and is refused only by
   // the dimension check.
   gaussians.getIDFor(newGaussian(3));
   const std::pair<std::vector<int>, std::string> refused[] = {
       {{0, 2}, "Invalid gaussian ID"},
       {{-1}, "Invalid gaussian ID"},
       {{0, 1}, "GMM::toPtrsUsing : gaussian 1 does not have the mixture's dimensions"},
   };
   for (const auto &[ids, message] : refused) {
      const RCPtr<GMM> gmm = mixtureNaming(ids);
      // In {0, 2} and {0, 1} the first ID is good and the second is not. Comparing the text before
      // and after shows that the good one was not taken on its own, so the IDs must all be checked
      // before any is replaced.
      const std::string before = print(gmm);
      EXPECT_EQ(thrownMessage([&] { gmm->toPtrsUsing(gaussians); }), message);
      EXPECT_EQ(print(gmm), before) << "a refused mixture stays in ID form";
   }
   // Naming ID 0 twice is allowed, and both slots then refer to the same object.
   const RCPtr<GMM> gmm = mixtureOf(gaussians, {0, 0});
   EXPECT_EQ(&gmm->getGaussian(0), gaussians.getPtrFor(0).get());
   EXPECT_EQ(&gmm->getGaussian(1), gaussians.getPtrFor(0).get());
}
