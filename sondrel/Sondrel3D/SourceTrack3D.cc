#include "NodeFactory.h"
#include "pf_space.h"
#include "track_node.h"

namespace NV {

// Positions are reported without a line on standard output.
struct SilentTrack {
   void operator()(int, const Particle3DFilter &) const {}
};

// Follows the 3-D localiser's candidate positions with particle filters and
// gives each source a stable id.
using SourceTrack3D = TrackNode<SpaceModel, SilentTrack>;

static int dummy_initializer_forSourceTrack3D =
    Node::addFactory("SourceTrack3D", new NodeFactory<SourceTrack3D>("SourceTrack3D")) +
    Node::addXPM("SourceTrack3D", nullptr);

}  // namespace NV
