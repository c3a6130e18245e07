/*
 * Unfolds a frame into a matrix of overlapping windows, each one sample later than the row above.
 * The constructor bounds the matrix size and calculate checks that the frame covers the last row.
 */
#include <iostream>

#include "Matrix.h"
#include "audio_node.h"

namespace NV {

// A ROWS by COLUMNS matrix whose row i is the window of COLUMNS samples of
// the input frame that starts at i.
class OffsetMatrix : public FrameNode {
   int columns;
   int rows;

 public:
   OffsetMatrix(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      columns = lengthParameter(*this, params, "COLUMNS", 0);
      rows = lengthParameter(*this, params, "ROWS", 0);
      // Widened before multiplying, so that two large int values cannot overflow ahead of the
      // comparison.
      if (static_cast<long long>(rows) * columns > dsp::kMaxLength)
         refuseFor(*this, "ROWS times COLUMNS is too large");
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      const long long n = static_cast<long long>(x->size());
      // The last element read is x[rows + columns - 2]. With 3 rows and 4 columns that is x[5], so
      // 6 samples are enough.
      if (n < static_cast<long long>(columns) + rows - 1) {
         std::cerr << columns << " " << rows << " " << n << std::endl;
         refuseFor(*this, "Frame too small");
      }
      RCPtr<Matrix<float>> m(new Matrix<float>(rows, columns));
      for (int i = 0; i < rows; ++i)
         for (int j = 0; j < columns; ++j) (*m)(i, j) = (*x)[i + j];
      out[count] = m;
   }
};

static int dummy_initializer_forOffsetMatrix =
    Node::addFactory("OffsetMatrix", new NodeFactory<OffsetMatrix>("OffsetMatrix")) +
    Node::addXPM("OffsetMatrix", nullptr);

}  // namespace NV
