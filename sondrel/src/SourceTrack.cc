#include <iostream>

#include "NodeFactory.h"
#include "pf_sphere.h"
#include "track_node.h"

namespace NV {

// One line per confirmed source and frame on standard output: frame, id,
// direction, three zero variances, frames since last observed and since
// last strongly observed, and the probability that it is active.
struct PrintTrack {
   void operator()(int count, const ParticleFilter &f) const {
      const Point mean = f.getStats();
      std::cout << count << " " << f.id << " " << mean.x << " " << mean.y << " " << mean.z << " 0 0 0 "
                << f.sinceObserved << " " << f.sinceStrong << " " << f.activeProbability << std::endl;
   }
};

// Follows the beamformer localiser's candidate directions with particle
// filters and gives each source a stable id.
using SourceTrack = TrackNode<SphereModel, PrintTrack>;

static int dummy_initializer_forSourceTrack =
    Node::addFactory("SourceTrack", new NodeFactory<SourceTrack>("SourceTrack")) +
    Node::addXPM("SourceTrack", nullptr);

}  // namespace NV
