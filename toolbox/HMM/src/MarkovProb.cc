#include <limits>

#include "BufferedNode.h"
#include "Matrix.h"
#include "Vector.h"

namespace NV {

// Forward filtering: the state probabilities after each frame, from those
// after the frame before, the transition matrix and the frame's likelihoods.
class MarkovProb : public BufferedNode {
   int inputID;
   int matrixID;
   int outputID;

 public:
   MarkovProb(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      matrixID = addInput("MATRIX");
      outputID = addOutput("OUTPUT");
      inOrder = true;
   }

   // Each frame reads the one before from this node's own buffer.
   void initialize() override {
      outputs[outputID].lookBack += 1;
      BufferedNode::initialize();
   }

   void calculate(int, int count, Buffer &out) override {
      ObjectRef likelihoodValue = getInput(inputID, count);
      const Vector<float> &x = object_cast<Vector<float>>(likelihoodValue);
      const std::size_t n = x.size();
      ObjectRef matrixValue = getInput(matrixID, count);
      const Matrix<float> &m = object_cast<Matrix<float>>(matrixValue);
      if (m.nrows() != n || m.ncols() != n)
         throw new NodeException(this, "Transition matrix has wrong size", __FILE__, __LINE__);

      RCPtr<Vector<float>> probs(Vector<float>::alloc(n));
      Vector<float> &y = *probs;
      if (count < 1) {
         for (std::size_t i = 0; i < n; i++) y[i] = 1;
      } else {
         ObjectRef previous = out.get(count - 1);
         const Vector<float> &p = object_cast<Vector<float>>(previous);
         if (p.size() != n) throw new NodeException(this, "Number of states changed... that's odd", __FILE__, __LINE__);
         for (std::size_t i = 0; i < n; i++) {
            y[i] = 0;
            for (std::size_t j = 0; j < n; j++) y[i] = p[j] * m(i, j) + y[i];
         }
      }
      // The smallest normal float keeps the sum above 0 and every state
      // possible when no state explains the frame.
      const float tiny = std::numeric_limits<float>::min();
      float s = 10 * tiny;
      for (std::size_t i = 0; i < n; i++) {
         y[i] = x[i] * y[i];
         s = s + y[i];
      }
      s = 1 / s;
      for (std::size_t i = 0; i < n; i++) y[i] = (y[i] + tiny) * s;
      out[count] = probs;
   }
};

static int dummy_initializer_forMarkovProb =
    Node::addFactory("MarkovProb", new NodeFactory<MarkovProb>("MarkovProb")) + Node::addXPM("MarkovProb", nullptr);

}  // namespace NV
