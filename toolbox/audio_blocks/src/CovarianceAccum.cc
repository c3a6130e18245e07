#include "Matrix.h"
#include "audio_node.h"

namespace NV {

// Adds x x^T of each INPUT frame to the MATRIX object itself, and passes that
// object on: fed the same matrix every frame, it accumulates over the stream.
class CovarianceAccum : public FramePair {
 public:
   CovarianceAccum(std::string nodeName, const ParameterSet &params)
       : FramePair(std::move(nodeName), params, "INPUT", "MATRIX") {
      // Each frame changes the matrix that the next one sees.
      inOrder = true;
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(firstID, count));
      ObjectRef matrix = getInput(secondID, count);
      Matrix<float> &m = object_cast<Matrix<float>>(matrix);
      const std::size_t n = x->size();
      if (m.ncols() != n || m.nrows() != n)
         refuseFor(*this, "Covariance matrix must be square and have same size as input vector");
      out[count] = matrix;
      for (std::size_t i = 0; i < n; ++i) {
         for (std::size_t j = i + 1; j < n; ++j) {
            m(i, j) = (*x)[j] * (*x)[i] + m(i, j);
            m(j, i) = (*x)[j] * (*x)[i] + m(j, i);
         }
         m(i, i) = (*x)[i] * (*x)[i] + m(i, i);
      }
   }
};

static int dummy_initializer_forCovarianceAccum =
    Node::addFactory("CovarianceAccum", new NodeFactory<CovarianceAccum>("CovarianceAccum")) + Node::addXPM("CovarianceAccum", nullptr);

}  // namespace NV
