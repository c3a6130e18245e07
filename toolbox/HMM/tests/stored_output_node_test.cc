// Nodes driven in a small network in this process, where a frame that failed
// can be asked for again: it must fail again, never answer a half-made value.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Matrix.h"
#include "Vector.h"
#include "nvtest.h"
#include "plugin.h"

using namespace NV;
using namespace NV::test;

namespace {

ObjectRef list(std::vector<ObjectRef> items) {
   auto *v = new Vector<ObjectRef>;
   for (ObjectRef &o : items) v->push_back(std::move(o));
   return ObjectRef(v);
}

ObjectRef identity(int n) {
   auto *m = new Matrix<float>(n, n);
   for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) (*m)(i, j) = i == j;
   return ObjectRef(m);
}

// Asking twice for frame count fails both times with message.
void expectFailsTwice(ToolboxRig &rig, int count, const std::string &message) {
   for (int attempt = 0; attempt < 2; attempt++) {
      const std::string text = thrownText([&] { rig.out(count); });
      EXPECT_NE(text.find(message), std::string::npos) << "attempt " << attempt << ": " << text;
   }
}

}  // namespace

TEST(StoredOutput, AFailedFrameIsNeverAnsweredLater) {
   toolboxTypes();  // the mixtures' types come with the plug-in
   const ObjectRef one = parse("<DiagGMM <nbGauss 1> <dimensions 2> <data 1 2 0 -0.5 -0.25 3> >");
   const ObjectRef three = parse("<DiagGMM <nbGauss 0> <dimensions 3> >");
   ToolboxRig setScore("DiagGMMSetScore", ParameterSet(), {{"INPUT", {floats({3, 2})}}, {"GMM", {list({one, three})}}});
   expectFailsTwice(setScore, 0, "Dimension mismatch");

   ToolboxRig transitions("TransMatrix", intParameters({{"NB_STATES", 2}}),
                          {{"INPUT", {list({floats({0}), floats({1}), parse("<Vector<int> 1 >")})}}});
   expectFailsTwice(transitions, 0, "Cast error");
}

TEST(StoredOutput, FilteringRefusesAChangeInTheNumberOfStates) {
   ToolboxRig rig("MarkovProb", ParameterSet(),
                  {{"INPUT", {floats({0.5f, 0.5f}), floats({1, 1, 1})}}, {"MATRIX", {identity(2), identity(3)}}});
   EXPECT_EQ(object_cast<Vector<float>>(rig.out(0)).size(), 2u);
   expectFailsTwice(rig, 1, "Number of states changed... that's odd");
}
