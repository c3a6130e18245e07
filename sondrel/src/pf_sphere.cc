/*
 * Moves direction particles by a noisy velocity, draws them back to the sphere and scores them by
 * their straight-line distance to an observed point. The filter and mixture templates are
 * instantiated here for this model.
 */
#include "pf_sphere.h"

namespace NV {

namespace {

float squaredDistance(const Point &a, const Point &b) {
   const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
   return dx * dx + dy * dy + dz * dz;
}

}  // namespace

ParticleRandom &SphereModel::random() {
   static ParticleRandom generator;
   return generator;
}

void SphereModel::predict(BasicParticle<SphereModel> &q, ParticleRandom::Draws &draws) {
   static const Motion motions[3] = {{2.0f, 0.04f}, {0.05f, 0.2f}, {0.5f, 0.2f}};
   q.state = redrawState(q.state, 0.2f, 0.7f, draws);
   const Motion &m = motions[q.state];
   Point &p = q.position;
   Point &v = q.velocity;
   v.x = m.a * v.x + m.b * draws.randn();
   v.y = m.a * v.y + m.b * draws.randn();
   v.z = m.a * v.z + m.b * draws.randn();
   p.x += 0.04f * v.x;
   p.y += 0.04f * v.y;
   p.z += 0.04f * v.z;
   // Back towards the unit sphere, to first order, and no radial speed.
   const float c = 1.0f - (p.x * p.x + p.y * p.y + p.z * p.z - 1.0f) / 2.0f;
   // A squared length of 1.1 gives c = 0.95 and becomes about 0.993, without a square root.
   p.x *= c;
   p.y *= c;
   p.z *= c;
   const float radial = p.x * v.x + p.y * v.y + p.z * v.z;
   // Relies on p being close to unit length by now; what is left of v is tangent to the sphere.
   v.x -= radial * p.x;
   v.y -= radial * p.y;
   v.z -= radial * p.z;
   q.remember();
}

float SphereModel::prob(const BasicParticle<SphereModel> &q, const Point &o, float k) {
   return likelihood(-k * k * squaredDistance(o, q.position));
}

float SphereModel::observation(const BasicParticle<SphereModel> &q, const Point &o, float sigma) {
   return likelihood(-squaredDistance(o, q.position) / (sigma * sigma));
}

// The header declares both instantiations extern, so code that includes it links against these.
template class BasicParticleFilter<SphereModel>;
template class BasicParticleMixture<SphereModel>;

}  // namespace NV
