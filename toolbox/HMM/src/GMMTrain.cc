/*
 * Trains a GMM with diagonal covariances on the whole frame list of each count and outputs it. All
 * training state lives in the mixture created in calculate, so no count builds on another.
 */
#include <iostream>

#include "BufferedNode.h"
#include "NodeFactory.h"
#include "model_frames.h"
#include "node_parameters.h"
#include "gmm.h"

namespace NV {

namespace {

// Every level doubles the mixture.
constexpr int maxSplitLevels = 16;

}  // namespace

// Grows a mixture from one Gaussian by SPLIT_LEVELS binary splits, each
// followed by k-means passes.
class GMMTrain : public BufferedNode {
   int outputID;
   int framesID;
   int splitLevels;

 public:
   GMMTrain(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      framesID = addInput("FRAMES");
      splitLevels = cappedParameter(*this, parameters, "SPLIT_LEVELS", maxSplitLevels);
   }

   void calculate(int, int count, Buffer &out) override {
      ObjectRef listRef = getInput(framesID, count);
      const Vector<ObjectRef> &list = object_cast<Vector<ObjectRef>>(listRef);
      const std::size_t dimension = firstFrameLength(*this, list, "GMMTrain: FRAMES holds no frame");
      const std::vector<float *> frames = framePointers(*this, list, dimension);

      RCPtr<GMM> gmm(new GMM(1, dimension, NewDiagonalCovariance));
      // The single starting Gaussian has to be fitted to the frames before the loop, since the
      // first split works from it.
      gmm->init(frames);
      gmm->to_real();
      // With SPLIT_LEVELS at 3 the mixture grows from 1 to 2, 4 and 8 Gaussians.
      for (int level = 0; level < splitLevels; level++) {
         gmm->binary_split();
         gmm->kmeans1(frames, 20);
         std::cerr << "*******  " << level << "  *******" << std::endl;
      }
      // With SPLIT_LEVELS at 0 this is the only k-means call; otherwise it refines the last level
      // once more.
      gmm->kmeans1(frames, 20);
      out[count] = gmm;
   }
};

static int dummy_initializer_forGMMTrain =
    Node::addFactory("GMMTrain", new NodeFactory<GMMTrain>("GMMTrain")) + Node::addXPM("GMMTrain", nullptr);

}  // namespace NV
