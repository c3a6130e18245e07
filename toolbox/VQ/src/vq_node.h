#ifndef NV_VQ_NODE_H
#define NV_VQ_NODE_H

// What the quantiser nodes share: the codebook and frame operands of the
// applying nodes, the frame lists of the training nodes, and the bounds on
// sizes that come from documents.

#include <source_location>
#include <string>
#include <vector>

#include "BufferedNode.h"
#include "Vector.h"
#include "frame_rows.h"
#include "kmeans.h"
#include "node_parameters.h"

namespace NV {

// Largest frame or codeword length a parameter may ask for.
constexpr int kMaxVectorLength = 1 << 20;
// Largest codebook a training node builds, and the doublings that reach it.
constexpr int kMaxMeans = 1 << 16;
constexpr int kMaxDoublings = 16;

// Deepest tree a training node grows: every level doubles the leaves, even
// those that no frame reaches.
constexpr int kMaxLevels = 20;

// "LEVELS", refused above kMaxLevels.
int levelsParameter(Node &node, const ParameterSet &params,
                    std::source_location where = std::source_location::current());

// The rows of the float frames of list, each refused when shorter than
// minLength; what names the list in the refusal.
inline std::vector<float *> framePointers(Node &node, const Vector<ObjectRef> &list, std::size_t minLength,
                                          const std::string &what,
                                          std::source_location where = std::source_location::current()) {
   return frameRows(
       node, list, minLength,
       [&](std::size_t, std::size_t) { return "A frame of " + what + " is shorter than " + std::to_string(minLength); },
       where);
}

// Refuses a codebook size (a count of means, or of doublings with binary)
// beyond what a training node builds.
void checkCodebookSize(Node &node, const std::string &name, int size, bool binary,
                       std::source_location where = std::source_location::current());

// A node that applies the codebook on "VQ" to the frame on "INPUT".
class VQApplyNode : public BufferedNode {
 protected:
   int inputID;
   int vqID;
   int outputID;

   // How the frame must compare with the codewords.
   enum class FrameRule { AtLeastCodeword, SameAsCodeword, AnyLength };

   // The codebook and the frame at count, held for as long as they are read.
   struct Operands {
      ObjectRef vqRef;
      ObjectRef frameRef;
      const KMeans &vq;
      const Vector<float> &x;
   };

   VQApplyNode(std::string nodeName, const ParameterSet &params);

   // Reads "VQ" and then "INPUT"; refuses a codebook that cannot be applied
   // and a frame that breaks rule.
   Operands operands(int count, FrameRule rule);
};

// A node that trains a new model on the frames of "FRAMES" at every frame.
class VQTrainNode : public BufferedNode {
 protected:
   int outputID;
   int framesID;

   VQTrainNode(std::string nodeName, const ParameterSet &params);
   // Checks the sizes the model would have, then trains it.
   virtual ObjectRef train(const std::vector<float *> &data, int length, bool binary) = 0;

 public:
   void calculate(int output_id, int count, Buffer &out) override;
};

}  // namespace NV

#endif
