#include <string>
#include <vector>

#include "BufferedNode.h"
#include "Matrix.h"
#include "Vector.h"

namespace NV {

// Estimates a transition matrix from a sequence of state labels: entry (i, j)
// is the frequency of state i right after state j, raised to THRESHOLD.
class TransMatrix : public BufferedNode {
   int inputID;
   int outputID;
   int nbStates;
   float threshold = 0;

 public:
   // The matrix is nbStates squared floats, and nbStates comes from a document.
   static constexpr int maxStates = 1 << 12;

   TransMatrix(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      inputID = addInput("INPUT");
      nbStates = dereference_cast<int>(parameters.get("NB_STATES"));
      construct_assert(nbStates >= 0 && nbStates <= maxStates,
                       "NB_STATES is " + std::to_string(nbStates) + ", outside 0 to " + std::to_string(maxStates),
                       __FILE__, __LINE__);
      if (parameters.exist("THRESHOLD")) threshold = dereference_cast<float>(parameters.get("THRESHOLD"));
   }

   void calculate(int, int count, Buffer &out) override {
      ObjectRef sequenceValue = getInput(inputID, count);
      const Vector<ObjectRef> &sequence = object_cast<Vector<ObjectRef>>(sequenceValue);
      const int n = nbStates;
      RCPtr<Matrix<float>> matrix(new Matrix<float>(n, n));
      Matrix<float> &m = *matrix;
      for (int r = 0; r < n; r++)
         for (int j = 0; j < n; j++) m(r, j) = 0;
      std::vector<int> counts(n, 0);
      for (std::size_t t = 0; t + 1 < sequence.size(); t++) {
         const int a = stateOf(sequence[t], t);
         const int b = stateOf(sequence[t + 1], t + 1);
         m(b, a) += 1;
         counts[a]++;
      }
      for (int r = 0; r < n; r++)
         for (int j = 0; j < n; j++) {
            m(r, j) = m(r, j) / static_cast<float>(counts[j]);
            if (threshold > m(r, j)) m(r, j) = threshold;
         }
      out[count] = matrix;
   }

 private:
   // The state of step t: its first value without the fraction.
   int stateOf(const ObjectRef &step, std::size_t t) {
      const Vector<float> &labels = object_cast<Vector<float>>(step);
      rt_assert(!labels.empty(), "Step " + std::to_string(t) + " holds no state", __FILE__, __LINE__);
      const float label = labels[0];
      rt_assert(label > -1.0f && label < static_cast<float>(nbStates),
                "State " + std::to_string(label) + " at step " + std::to_string(t) + " is outside 0 to " +
                    std::to_string(nbStates - 1),
                __FILE__, __LINE__);
      return static_cast<int>(label);
   }
};

static int dummy_initializer_forTransMatrix =
    Node::addFactory("TransMatrix", new NodeFactory<TransMatrix>("TransMatrix")) +
    Node::addXPM("TransMatrix", nullptr);

}  // namespace NV
