#include "NodeFactory.h"
#include "loc_grid3d.h"
#include "localizer_node.h"
#include "node_refusal.h"

namespace NV {

// Finds sound sources as positions below an array of eight microphones, 30
// cm to 3 m away: the beamformer localiser's processing, with a search of
// positions instead of directions for the two strongest sources.
class Localize3D : public LocalizerNode {
   std::shared_ptr<const DelayTables> tables;

   void arrayFixed() override {
      asNodeFailure(*this, [&] { tables = delayTables(analysis->array(), analysis->samplesPerCm()); });
   }

   void search(Vector<ObjectRef> &sources, ObjectRef &) override {
      for (const Placed &p : placeSources(analysis->searchedCorrelations(), *tables, 2, 4))
         sources.push_back(record(p.position, p.strength));
   }

 public:
   using LocalizerNode::LocalizerNode;
};

static int dummy_initializer_forLocalize3D =
    Node::addFactory("Localize3D", new NodeFactory<Localize3D>("Localize3D")) + Node::addXPM("Localize3D", nullptr);

}  // namespace NV
