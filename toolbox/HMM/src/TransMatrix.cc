#include <algorithm>
#include <string>
#include <vector>

#include "BufferedNode.h"
#include "Matrix.h"
#include "Vector.h"
#include "markov.h"
#include "node_parameters.h"

namespace NV {

// Estimates a transition matrix from a sequence of state labels: entry (i, j)
// is the frequency of state i right after state j, raised to THRESHOLD.
class TransMatrix : public BufferedNode {
   int inputID;
   int outputID;
   int nbStates;
   float threshold;

 public:
   // The matrix is nbStates squared floats, and nbStates comes from a document.
   static constexpr int maxStates = 1 << 12;

   TransMatrix(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      inputID = addInput("INPUT");
      nbStates = boundedParameter(*this, parameters, "NB_STATES", 0, maxStates);
      threshold = optionalParameter(parameters, "THRESHOLD", 0.0f);
   }

   void calculate(int, int count, Buffer &out) override {
      ObjectRef sequenceValue = getInput(inputID, count);
      const Vector<ObjectRef> &sequence = object_cast<Vector<ObjectRef>>(sequenceValue);
      std::vector<int> states(sequence.size());
      for (std::size_t t = 0; t < sequence.size(); t++) states[t] = stateOf(sequence[t], t);
      const std::vector<float> frequencies = transitionFrequencies(states, nbStates, threshold);
      RCPtr<Matrix<float>> matrix(new Matrix<float>(nbStates, nbStates));
      std::copy(frequencies.begin(), frequencies.end(), (*matrix)[0]);
      out[count] = matrix;
   }

 private:
   // The state of step t: its first value without the fraction.
   int stateOf(const ObjectRef &step, std::size_t t) {
      const Vector<float> &labels = object_cast<Vector<float>>(step);
      if (labels.empty()) refuseFor(*this, "Step " + std::to_string(t) + " holds no state");
      const float label = labels[0];
      if (!(label > -1.0f && label < static_cast<float>(nbStates)))
         refuseFor(*this, "State " + std::to_string(label) + " at step " + std::to_string(t) + " is outside 0 to " +
                              std::to_string(nbStates - 1));
      return static_cast<int>(label);
   }
};

static int dummy_initializer_forTransMatrix =
    Node::addFactory("TransMatrix", new NodeFactory<TransMatrix>("TransMatrix")) +
    Node::addXPM("TransMatrix", nullptr);

}  // namespace NV
