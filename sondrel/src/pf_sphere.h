#ifndef NV_PF_SPHERE_H
#define NV_PF_SPHERE_H

// The particle filters of the beamformer localiser's tracker: particles are
// directions, kept near the unit sphere, with velocities along it.

#include "particle_mixture.h"

namespace NV {

struct SphereModel {
   static constexpr int history = 1;
   static constexpr int strongGap = 30;
   static ParticleRandom &random();
   static void predict(BasicParticle<SphereModel> &q, ParticleRandom::Draws &draws);
   // The likelihood of o with scale k: L(-k^2 d^2), d the distance to q.
   static float prob(const BasicParticle<SphereModel> &q, const Point &o, float k);
   // L(-d^2 / sigma^2).
   static float observation(const BasicParticle<SphereModel> &q, const Point &o, float sigma);
};

using Particle = BasicParticle<SphereModel>;
using ParticleFilter = BasicParticleFilter<SphereModel>;
using ParticleMixture = BasicParticleMixture<SphereModel>;

extern template class BasicParticleFilter<SphereModel>;
extern template class BasicParticleMixture<SphereModel>;

}  // namespace NV

#endif
