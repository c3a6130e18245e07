/*
 * Moves and weighs the particles that follow a source in space. predict() redraws a particle's
 * motion state, then updates velocity and position with that state's factors and has the particle
 * remember the result. prob() rates a particle against an observed point by direction and
 * distance.
 */
#include "pf_space.h"

#include <cmath>

namespace NV {

ParticleRandom &SpaceModel::random() {
   static ParticleRandom generator;
   return generator;
}

void SpaceModel::predict(BasicParticle<SpaceModel> &q, ParticleRandom::Draws &draws) {
   static const Motion motions[3] = {{2.0f, 0.08f}, {0.05f, 0.4f}, {0.5f, 0.4f}};
   q.state = redrawState(q.state, 0.6f, 0.8f, draws);
   const Motion &m = motions[q.state];
   Point &p = q.position;
   Point &v = q.velocity;
   // Sources move mostly horizontally.
   v.x = m.a * v.x + m.b * draws.randn();
   v.y = m.a * v.y + m.b * draws.randn();
   v.z = m.a * v.z + 0.2f * m.b * draws.randn();
   p.x += 0.04f * v.x;
   p.y += 0.04f * v.y;
   p.z += 0.04f * v.z;
   q.remember();
}

float SpaceModel::prob(const BasicParticle<SpaceModel> &q, const Point &o, float k) {
   const Point &p = q.position;
   // The 0.001 keeps g and h above zero, so a point at the origin does not divide by zero.
   const float g = std::sqrt(p.x * p.x + 0.001f + p.y * p.y + p.z * p.z);
   const float h = std::sqrt(o.x * o.x + 0.001f + o.y * o.y + o.z * o.z);
   // Equal distances give 1; g = 1 and h = 2 give exp(-15), so barely more than 0.2.
   const float range = static_cast<float>(0.8f * std::exp(static_cast<double>(-30.0f * (g - h) * (g - h) / (g * h))) +
                                          0.2f);
   const float dx = o.x / h - p.x / g, dy = o.y / h - p.y / g, dz = o.z / h - p.z / g;
   return likelihood(-k * k * (dx * dx + dy * dy + dz * dz), range);
}

float SpaceModel::observation(const BasicParticle<SpaceModel> &q, const Point &o, float sigma) {
   return prob(q, o, 1.0f / sigma);
}

template class BasicParticleFilter<SpaceModel>;
template class BasicParticleMixture<SpaceModel>;

}  // namespace NV
