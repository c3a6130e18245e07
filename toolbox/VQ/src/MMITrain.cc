/*
 * Pools the frames of the input classes into one list of labelled patterns and grows a single tree
 * from it. Frame pointers are gathered class by class against a common length, the root is split
 * down to the configured number of levels, and the finished tree is numbered before it becomes the
 * output.
 */
#include "Cell.h"
#include "vq_node.h"

namespace NV {

// Grows a class-entropy decision tree from one list of frames per class.
class MMITrain : public BufferedNode {
   int outputID;
   int framesID;
   int levels;

 public:
   MMITrain(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      framesID = addInput("FRAMES");
      levels = levelsParameter(*this, parameters);
   }

   void calculate(int, int count, Buffer &out) override {
      ObjectRef inputRef = getInput(framesID, count);
      const Vector<ObjectRef> &classes = object_cast<Vector<ObjectRef>>(inputRef);
      // Has to come before classes[0] is read below, which an empty list does not have.
      if (classes.empty()) refuseFor(*this, "No class to train on");
      // The first frame of class 0 gives the length every split may compare.
      const std::size_t dimension = firstFrameLength(*this, object_cast<Vector<ObjectRef>>(classes[0]), "class 0 holds no frame");
      RCPtr<Cell> root(new Cell(static_cast<int>(dimension), static_cast<int>(classes.size())));
      std::vector<Cell::Pattern> patterns;
      // The position of a class in the input is its label: 2 frames in class 0 and 3 in class 1
      // give patterns labelled 0, 0, 1, 1, 1.
      for (std::size_t k = 0; k < classes.size(); k++) {
         std::cerr << k << std::endl;
         const std::string what = "class " + std::to_string(k);
         for (float *frame : framePointers(*this, object_cast<Vector<ObjectRef>>(classes[k]), dimension, what))
            patterns.emplace_back(static_cast<int>(k), frame);
      }
      root->recursiveSplit(patterns, levels);
      // Numbering waits until splitting is done, because later splits would change the tree it was
      // given for.
      root->setNumbering(0);
      out[count] = root;
   }
};

static int dummy_initializer_forMMITrain =
    Node::addFactory("MMITrain", new NodeFactory<MMITrain>("MMITrain")) + Node::addXPM("MMITrain", nullptr);

}  // namespace NV
