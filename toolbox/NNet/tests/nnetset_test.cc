/*
 * Reads sets of small linear networks from text and runs them by class id, the position of a
 * network in its set. The helpers write that text with equal weights throughout, so expected
 * outputs are simple sums. The second test collects refusals: bad text, ids outside the set, and
 * sets or lists that do not fit together.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "NNetSet.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

// A linear network of the given shape whose weights are all w.
std::string linearNet(int nIn, int nOut, float w) {
   std::string weights;
   // Each output has nIn input weights and a bias, hence nIn + 1 values.
   for (int i = 0; i < nOut * (nIn + 1); i++) weights += std::to_string(w) + " ";
   return "<FFNet <topo <Vector<int> " + std::to_string(nIn) + " " + std::to_string(nOut) +
          " > > <layers <Vector<RCPtr<FFLayer>> <FFLayer <nbNeurons " + std::to_string(nOut) + "> <nbInputs " +
          std::to_string(nIn) + "> <funcType lin > <weights " + weights + "> > > > >";
}

std::string setText(const std::vector<std::string> &items) {
   std::string text = "<NNetSet ";
   for (const std::string &item : items) text += item + " ";
   return text + " >";
}

RCPtr<NNetSet> readSet(const std::string &text) { return RCPtr<NNetSet>(parse(text)); }

}  // namespace

// Two "nets" items append; networks of different sizes share one scratch
// array that fits the largest.
TEST(NNetSetTest, ReadsItemsAndRunsMixedTopologies) {
   RCPtr<NNetSet> set = readSet(setText({"<nets <Vector " + linearNet(1, 1, 1) + " " + linearNet(3, 4, 0.5f) + " > >",
                                         "<nets <Vector " + linearNet(2, 1, 2) + " > >"}));
   ASSERT_EQ(set->getNbNets(), 3);
   const float x[3] = {1, 2, 3};
   // Each network reads only as many values of x as it has inputs: here 1 * 1 + 1 = 2.
   EXPECT_EQ(set->calc(0, x)[0], 2);
   const float *y = set->calc(1, x);
   // 0.5 * (1 + 2 + 3) + 0.5 = 3.5 for each output. The values are checked before the next calc,
   // which uses the same scratch array.
   for (int k = 0; k < 4; k++) EXPECT_EQ(y[k], 3.5f);
   // 2 * (1 + 2) + 2 = 8.
   EXPECT_EQ(set->calc(2, x)[0], 8);
   const std::string printed = print(*set);
   EXPECT_EQ(print(*readSet(printed)), printed);
}

TEST(NNetSetTest, RefusesBadTextIdsAndSets) {
   const std::string net = linearNet(1, 1, 1);
   struct Case {
      std::string text, message;
   } cases[] = {
       {setText({"<weights 1 >"}), "NNetSet::readFrom : unknown argument: weights"},
       {"<NNetSet <nets <Vector " + net + " > >>", "NNetSet::readFrom : Parse error: '>' expected "},
       {"<NNetSet x >", "NNetSet::readFrom : Parse error: '<' expected"},
   };
   for (const Case &c : cases) EXPECT_NE(thrownText([&] { parse(c.text); }).find(c.message), std::string::npos) << c.text;

   RCPtr<NNetSet> empty = readSet("<NNetSet >");
   const float x = 0;
   EXPECT_NE(thrownText([&] { empty->calc(0, &x); }).find("no network for class id 0 in a set of 0"), std::string::npos);
   RCPtr<NNetSet> one = readSet(setText({"<nets <Vector " + net + " > >"}));
   // The only valid id is 0, so these are its two neighbours.
   for (int id : {-1, 1}) EXPECT_NE(thrownText([&] { one->calc(id, &x); }), "");

   float in = 0, out = 1;
   std::vector<float *> tin{&in}, tout{&out};
   for (int id : {-1, 1, 5})
      EXPECT_NE(thrownText([&] { one->trainDeltaBar({id}, tin, tout, 1, 0.1, 1.1, 0.5); }).find("outside 0..1-1"),
                std::string::npos);
   // No ids for one pattern is a mismatch in length, refused as well.
   EXPECT_NE(thrownText([&] { one->trainDeltaBar({}, tin, tout, 1, 0.1, 1.1, 0.5); }), "");
   EXPECT_NE(thrownText([&] { NNetSet(std::vector<int>{0}, tin, tout, one.get(), empty.get()); })
                 .find("the second set holds 0 networks, the first 1"),
             std::string::npos);
}
