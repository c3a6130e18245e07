/*
 * Connects a list of frames to DiagGMM::train and outputs the new mixture. The constructor bounds
 * SPLIT_LEVELS, and calculate turns the frame list into the row pointers that train reads.
 */
#include <string>
#include <vector>

#include "BufferedNode.h"
#include "DiagGMM.h"
#include "Vector.h"
#include "frame_rows.h"
#include "node_parameters.h"

namespace NV {

// Trains a packed mixture of 2^SPLIT_LEVELS components on a list of frames.
class DiagGMMTrain : public BufferedNode {
   int outputID;
   int framesID;
   int levels;

 public:
   // 2^30 components is as far as the count can go in an int.
   static constexpr int maxLevels = 30;

   DiagGMMTrain(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      framesID = addInput("FRAMES");
      levels = boundedParameter(*this, parameters, "SPLIT_LEVELS", 0, maxLevels);
   }

   void calculate(int, int count, Buffer &out) override {
      ObjectRef framesValue = getInput(framesID, count);
      const Vector<ObjectRef> &list = object_cast<Vector<ObjectRef>>(framesValue);
      // The first frame sets the dimension for the whole list, and the row check below measures
      // the others against it.
      const std::size_t dim = firstFrameLength(*this, list, "FRAMES holds no frame");
      const std::vector<float *> frames = frameRows(*this, list, dim, [](std::size_t, std::size_t) {
         return "A frame of FRAMES is shorter than the first";
      });
      RCPtr<DiagGMM> gmm(new DiagGMM);
      // train requires the component count to match the levels: 3 levels ask for 1 << 3 = 8. The
      // mixture is stored only once this returns, so a throw leaves no half-trained output.
      gmm->train(frames, static_cast<int>(dim), 1 << levels, levels);
      out[count] = gmm;
   }
};

static int dummy_initializer_forDiagGMMTrain =
    Node::addFactory("DiagGMMTrain", new NodeFactory<DiagGMMTrain>("DiagGMMTrain")) +
    Node::addXPM("DiagGMMTrain", nullptr);

}  // namespace NV
