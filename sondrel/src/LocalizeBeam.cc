#include <iostream>

#include "NodeFactory.h"
#include "localizer_node.h"

namespace NV {

// Finds sound sources around an array of eight microphones: every frame it
// weights each channel's spectrum by its estimated noise and reverberation
// and sums the pairs' cross-spectra; every fourth frame it searches the
// directions around the array for the four strongest sources.
class LocalizeBeam : public LocalizerNode {
   std::vector<PosInfo> directions;

   void arrayFixed() override {
      directions = directionTable(sphere.points, analysis->array(), analysis->samplesPerCm());
   }

   void quietFrame() override { std::cerr << "LocalizeBeam: got some zeros" << std::endl; }

   void search(Vector<ObjectRef> &sources, ObjectRef &attention) override {
      const std::vector<Found> found = findSources(analysis->searchedCorrelations(), directions, sphere.points,
                                                   analysis->array(), analysis->samplesPerCm(), 4, 4);
      for (const Found &f : found) sources.push_back(record(f.direction, reportedStrength(f)));
      if (const auto angles = attentionAngles(found[0])) {
         RCPtr<Vector<float>> look(Vector<float>::alloc(2));
         std::copy(angles->begin(), angles->end(), look->begin());
         attention = look;
      }
   }

 public:
   using LocalizerNode::LocalizerNode;
};

static int dummy_initializer_forLocalizeBeam =
    Node::addFactory("LocalizeBeam", new NodeFactory<LocalizeBeam>("LocalizeBeam")) +
    Node::addXPM("LocalizeBeam", nullptr);

}  // namespace NV
