#include <sstream>

#include "BufferedNode.h"
#include "FFNet.h"
#include "patterns.h"

namespace NV {

// Makes a new network for every frame, its first weights drawn from the
// statistics of the frame's training set.
class NNetInit : public BufferedNode {
   int outputID;
   int trainInID;
   int trainOutID;
   Vector<int> topo;
   Vector<std::string> functions;

 public:
   NNetInit(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      trainInID = addInput("TRAIN_IN");
      trainOutID = addInput("TRAIN_OUT");
      std::istringstream topoText(object_cast<String>(parameters.get("TOPO")));
      topoText >> topo;
      std::istringstream functionText(object_cast<String>(parameters.get("FUNCTIONS")));
      functionText >> functions;
      FFNet::checkShape(topo, functions);
      // Seeded here, so the seed fixes every later draw of the process.
      if (const auto seed = optionalValue<int>(parameters, "RAND_SEED")) srand(*seed);
   }

   void calculate(int, int count, Buffer &out) override {
      ObjectRef trainIn = getInput(trainInID, count);
      ObjectRef trainOut = getInput(trainOutID, count);
      std::vector<float *> tin = patternList(this, trainIn, topo.front(), "TRAIN_IN");
      std::vector<float *> tout = patternList(this, trainOut, topo.back(), "TRAIN_OUT");
      checkPatternCounts(this, tin, tout);
      out[count] = ObjectRef(new FFNet(topo, functions, tin, tout));
   }
};

static int dummy_initializer_forNNetInit =
    Node::addFactory("NNetInit", new NodeFactory<NNetInit>("NNetInit")) + Node::addXPM("NNetInit", nullptr);

}  // namespace NV
