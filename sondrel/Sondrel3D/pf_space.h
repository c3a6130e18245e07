#ifndef NV_PF_SPACE_H
#define NV_PF_SPACE_H

// The particle filters of the 3-D localiser's tracker: particles are points
// in space (m), each remembering its last 13 positions; a filter reports
// where its particles were 12 steps before. They draw from a generator of
// their own, independent of the direction trackers'.

#include "particle_mixture.h"

namespace NV {

struct SpaceModel {
   static constexpr int history = 13;
   static constexpr int strongGap = 25;
   static ParticleRandom &random();
   static void predict(BasicParticle<SpaceModel> &q, ParticleRandom::Draws &draws);
   // The likelihood of o with scale k: the direction difference weighs as in
   // the direction trackers, and the narrowest component is weakened, down
   // to a fifth, as the distances from the origin differ.
   static float prob(const BasicParticle<SpaceModel> &q, const Point &o, float k);
   // prob with k = 1 / sigma.
   static float observation(const BasicParticle<SpaceModel> &q, const Point &o, float sigma);
};

using Particle3D = BasicParticle<SpaceModel>;
using Particle3DFilter = BasicParticleFilter<SpaceModel>;
using Particle3DMixture = BasicParticleMixture<SpaceModel>;

extern template class BasicParticleFilter<SpaceModel>;
extern template class BasicParticleMixture<SpaceModel>;

}  // namespace NV

#endif
