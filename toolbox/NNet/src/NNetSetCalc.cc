/*
 * Picks one network out of a set by the first value of the ID frame and runs it on the input
 * frame. The id is checked as a float before it becomes an index, then the lengths are checked
 * against the chosen network, since networks of one set may differ. The result is copied out
 * because the set's scratch buffer is reused by its next run.
 */
#include <algorithm>
#include <cmath>

#include "BufferedNode.h"
#include "NNetSet.h"
#include "node_refusal.h"

namespace NV {

// Runs, for each frame, the network of the set that the frame's id selects.
class NNetSetCalc : public BufferedNode {
   int inputID;
   int netInputID;
   int idInputID;
   int outputID;
   int outputLength;

 public:
   NNetSetCalc(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      netInputID = addInput("NNET");
      idInputID = addInput("ID");
      outputID = addOutput("OUTPUT");
      outputLength = dereference_cast<int>(parameters.get("OUTPUTLENGTH"));
   }

   void calculate(int, int count, Buffer &out) override {
      ObjectRef inputValue = getInput(inputID, count);
      ObjectRef netValue = getInput(netInputID, count);
      ObjectRef idValue = getInput(idInputID, count);
      const Vector<float> &input = object_cast<Vector<float>>(inputValue);
      NNetSet &set = object_cast<NNetSet>(netValue);
      const Vector<float> &idVector = object_cast<Vector<float>>(idValue);
      if (idVector.empty()) refuseFor(*this, "The ID frame is empty");
      // Rounds down, so 2.7 selects network 2 and -0.3 becomes -1, which is refused.
      const float id = std::floor(idVector[0]);
      // The negated form also refuses NaN, for which both comparisons are false. Testing before
      // the cast matters because converting an out-of-range float to int is undefined.
      if (!(id >= 0 && id < static_cast<float>(set.getNbNets())))
         refuseFor(*this, "No network for class id " + std::to_string(idVector[0]));
      FFNet &net = set.getNet(static_cast<int>(id));
      if (static_cast<std::size_t>(net.getNbInputs()) != input.size())
         refuseFor(*this, "Input length mismatch");
      // Fewer outputs than the network has are allowed: a length of 2 on a network with 5 outputs
      // delivers the first 2.
      if (outputLength < 0 || outputLength > net.getNbOutputs())
         refuseFor(*this, "Output length mismatch");
      Vector<float> *output = Vector<float>::alloc(outputLength);
      out[count] = ObjectRef(output);
      const float *result = set.calc(static_cast<int>(id), input.data());
      std::copy(result, result + outputLength, output->begin());
   }
};

static int dummy_initializer_forNNetSetCalc =
    Node::addFactory("NNetSetCalc", new NodeFactory<NNetSetCalc>("NNetSetCalc")) +
    Node::addXPM("NNetSetCalc", nullptr);

}  // namespace NV
