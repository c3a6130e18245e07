// Nodes driven in a small network in this process, where a frame that failed
// can be asked for again: it must fail again, never answer a half-made value.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Matrix.h"
#include "Network.h"
#include "Vector.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

// Gives values[count] at frame count.
class FrameSource : public Node {
   std::vector<ObjectRef> values;

 public:
   FrameSource(std::string name, std::vector<ObjectRef> _values)
       : Node(std::move(name), ParameterSet()), values(std::move(_values)) {
      addOutput("OUTPUT");
   }
   // The output number is ignored, as there is a single output. A count past the end of the list
   // throws out of at.
   ObjectRef getOutput(int, int count) override { return values.at(count); }
};

// A node of type fed by one source per input; its OUTPUT is the network's.
class OneNode {
   Network net{"MAIN", ParameterSet()};

 public:
   OneNode(const std::string &type, const ParameterSet &params,
           const std::vector<std::pair<std::string, std::vector<ObjectRef>>> &inputs) {
      // Nodes are connected by name, so both ends are added before each connect. The wiring is
      // complete before request and initialize run, and frames can be asked for only after those.
      net.addNode(type, "node", params);
      for (const auto &[input, values] : inputs) {
         net.addNode(new FrameSource("source " + input, values));
         net.connect("source " + input, "OUTPUT", "node", input);
      }
      net.declareOutput("OUTPUT", "node", "OUTPUT");
      net.request(0, ParameterSet());
      net.initialize();
   }
   ObjectRef out(int count) { return net.getOutput(0, count); }
};

ObjectRef floats(std::vector<float> values) {
   // The vector is allocated at its final length and then filled through its iterators, so nothing
   // is appended.
   Vector<float> *v = Vector<float>::alloc(values.size());
   std::copy(values.begin(), values.end(), v->begin());
   return ObjectRef(v);
}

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

ParameterSet intParameter(const std::string &name, int v) {
   ParameterSet params;
   params.add(name, ObjectRef(NetCType<int>::alloc(v)));
   return params;
}

// Asking twice for frame count fails both times with message.
void expectFailsTwice(OneNode &rig, int count, const std::string &message) {
   // The second attempt is the real check. A node that stored its output object before failing
   // could find it there for the same count and return it, half filled, instead of throwing.
   for (int attempt = 0; attempt < 2; attempt++) {
      const std::string text = thrownText([&] { rig.out(count); });
      EXPECT_NE(text.find(message), std::string::npos) << "attempt " << attempt << ": " << text;
   }
}

}  // namespace

TEST(StoredOutput, AFailedFrameIsNeverAnsweredLater) {
   const ObjectRef one = parse("<DiagGMM <nbGauss 1> <dimensions 2> <data 1 2 0 -0.5 -0.25 3> >");
   // The input frame has two values, so the first mixture fits and only this one, of dimension 3,
   // fails. By then the node may already have a score in its output.
   const ObjectRef three = parse("<DiagGMM <nbGauss 0> <dimensions 3> >");
   OneNode setScore("DiagGMMSetScore", ParameterSet(), {{"INPUT", {floats({3, 2})}}, {"GMM", {list({one, three})}}});
   expectFailsTwice(setScore, 0, "Dimension mismatch");

   // Two labels are usable float vectors and the third is an int vector, so the cast fails partway
   // through the list.
   OneNode transitions("TransMatrix", intParameter("NB_STATES", 2),
                       {{"INPUT", {list({floats({0}), floats({1}), parse("<Vector<int> 1 >")})}}});
   expectFailsTwice(transitions, 0, "Cast error");
}

TEST(StoredOutput, FilteringRefusesAChangeInTheNumberOfStates) {
   // Frame 1 is consistent in itself, with three likelihoods and a 3 x 3 matrix. It is refused
   // because the distribution carried over from frame 0 has two states.
   OneNode rig("MarkovProb", ParameterSet(),
               {{"INPUT", {floats({0.5f, 0.5f}), floats({1, 1, 1})}}, {"MATRIX", {identity(2), identity(3)}}});
   // Frame 0 is asked for first and must succeed, so that frame 1 has a previous distribution to
   // disagree with.
   EXPECT_EQ(object_cast<Vector<float>>(rig.out(0)).size(), 2u);
   expectFailsTwice(rig, 1, "Number of states changed... that's odd");
}
