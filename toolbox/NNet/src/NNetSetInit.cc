/*
 * Reads the shape, functions and size of a network set from parameters once, then builds a fresh
 * set from the training patterns of each frame. The patterns are split by id inside the NNetSet
 * constructor, which throws on an id outside the set.
 */
#include <cstdlib>
#include <sstream>

#include "BufferedNode.h"
#include "NNetSet.h"
#include "patterns.h"

namespace NV {

// Makes a new network set for every frame, one network per class id.
class NNetSetInit : public BufferedNode {
   int trainInID;
   int trainOutID;
   int trainIdID;
   int outputID;
   Vector<int> topo;
   Vector<std::string> functions;
   int nbNets;

 public:
   // Each network of the set is made whole, and NB_NETS comes from a document.
   static constexpr int maxNets = 1 << 16;

   NNetSetInit(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      trainInID = addInput("TRAIN_IN");
      trainOutID = addInput("TRAIN_OUT");
      trainIdID = addInput("TRAIN_ID");
      std::istringstream topoText(object_cast<String>(parameters.get("TOPO")));
      topoText >> topo;
      std::istringstream functionText(object_cast<String>(parameters.get("FUNCTIONS")));
      functionText >> functions;
      // Read through a cap, as the count decides how many networks each frame allocates. The lower
      // bound is tested separately below.
      nbNets = cappedParameter(*this, parameters, "NB_NETS", maxNets);
      FFNet::checkShape(topo, functions);
      if (nbNets < 1) refuseFor(*this, "NB_NETS must be at least 1");
      // Seeding once at construction lets later frames continue the rand() sequence instead of
      // restarting it.
      if (const auto seed = optionalValue<int>(parameters, "RAND_SEED")) srand(*seed);
   }

   void calculate(int, int count, Buffer &out) override {
      ObjectRef trainIn = getInput(trainInID, count);
      ObjectRef trainOut = getInput(trainOutID, count);
      ObjectRef trainId = getInput(trainIdID, count);
      // The first and last layer sizes are the input and target lengths, so a shape of 4, 10, 2
      // asks for 4 and 2.
      SetTrainingLists lists = setTrainingLists(this, trainIn, trainOut, trainId, topo.front(), topo.back());
      out[count] = ObjectRef(new NNetSet(nbNets, topo, functions, lists.id, lists.tin, lists.tout));
   }
};

static int dummy_initializer_forNNetSetInit =
    Node::addFactory("NNetSetInit", new NodeFactory<NNetSetInit>("NNetSetInit")) +
    Node::addXPM("NNetSetInit", nullptr);

}  // namespace NV
