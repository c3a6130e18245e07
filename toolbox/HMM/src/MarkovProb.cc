/*
 * Tracks state probabilities over time by feeding each frame's result back into the next.
 * calculate checks that the likelihoods, the matrix and the previous result agree on the number of
 * states, then hands raw pointers to filterStates.
 */
#include "BufferedNode.h"
#include "Matrix.h"
#include "Vector.h"
#include "markov.h"
#include "node_refusal.h"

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
      // Frames have to be computed in ascending order: frame 5 reads the result stored for frame
      // 4.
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
      // filterStates gets only pointers and n, so sizes must be settled here: 3 likelihoods need a
      // 3 by 3 matrix.
      if (m.nrows() != n || m.ncols() != n) refuseFor(*this, "Transition matrix has wrong size");

      // Stays null at frame 0, which has no earlier result; filterStates has to accept that.
      const float *previous = nullptr;
      ObjectRef previousValue;
      if (count > 0) {
         previousValue = out.get(count - 1);
         const Vector<float> &p = object_cast<Vector<float>>(previousValue);
         if (p.size() != n) refuseFor(*this, "Number of states changed... that's odd");
         previous = p.data();
      }
      RCPtr<Vector<float>> probs(Vector<float>::alloc(n));
      filterStates(previous, m[0], x.data(), n, probs->data());
      out[count] = probs;
   }
};

static int dummy_initializer_forMarkovProb =
    Node::addFactory("MarkovProb", new NodeFactory<MarkovProb>("MarkovProb")) + Node::addXPM("MarkovProb", nullptr);

}  // namespace NV
