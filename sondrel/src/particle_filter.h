#ifndef NV_PARTICLE_FILTER_H
#define NV_PARTICLE_FILTER_H

// A particle filter that follows one sound source: a cloud of guesses of its
// position and velocity, the probabilities that the source exists and is
// being heard, counters that decide when it has gone, and statistics for
// reporting. The 2-D (directions) and 3-D (positions) families differ only in
// their Model: the particles' motion and history, the likelihood of an
// observation, and the generator they draw from.
//
// A Model provides:
//   static constexpr int history;        positions each particle remembers
//   static constexpr int strongGap;      updates without a strong
//                                        observation after which the filter
//                                        is given up (used by the mixture)
//   static ParticleRandom &random();
//   static void predict(BasicParticle<Model> &, ParticleRandom::Draws &);
//   static float prob(const BasicParticle<Model> &, const Point &o, float k);
//   static float observation(const BasicParticle<Model> &, const Point &o,
//                            float sigma);

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <span>
#include <vector>

#include "SphereQuant.h"
#include "pf_random.h"

namespace NV {

// A motion state's velocity update v = a v + b n (n standard normal), for
// a damping rate beta and a velocity scale sigma over one 40 ms step.
struct Motion {
   float a, b;
   Motion(float beta, float sigma) : a(std::exp(-0.04f * beta)), b(sigma * std::sqrt(1.0f - a * a)) {}
};

// A new motion state for about 3 % of the particles each step: 0 below
// first, 1 below second, else 2.
inline int redrawState(int state, float first, float second, ParticleRandom::Draws &draws) {
   if (!(draws.ran() < 0.03f)) return state;
   const float r = draws.ran();
   return r < first ? 0 : r < second ? 1 : 2;
}

template <class Model>
struct BasicParticle {
   Point position;
   Point velocity;
   float weight = 0.0f;
   int state = 0;  // motion model of the prediction: 0, 1 or 2
   std::array<Point, Model::history> history;
   int historyIndex = 0;  // the slot the next prediction writes

   explicit BasicParticle(const Point &p) : position(p) { history.fill(p); }

   void predict(ParticleRandom::Draws &draws) { Model::predict(*this, draws); }
   // The likelihood of an observation at o with scale k.
   float prob(const Point &o, float k) const { return Model::prob(*this, o, k); }
   // Weighs the particle by that likelihood alone.
   void updateWeight(const Point &o, float k) { weight = prob(o, k); }

   // Writes the position into the history ring.
   void remember() {
      history[historyIndex] = position;
      historyIndex = (historyIndex + 1) % Model::history;
   }
};

template <class Model>
class BasicParticleFilter {
 public:
   using Particle = BasicParticle<Model>;

   std::vector<Particle> particles;
   float activeProbability;
   float existence;
   float highestExistence;
   float observedProbability = 1.0f;
   bool confirmed = false;
   int id = 0;
   int sinceObserved = 0;
   int sinceStrong = 0;
   int observedFrames = 0;
   Point mean;
   Point historyMean;
   Point lastActiveMean;
   int lastActiveFrame;
   Point bestMean;
   float minimalSpread;
   int minimalSpreadFrame;
   int creationFrame;

   // n particles spread around p, existence probability e0, made at frame.
   BasicParticleFilter(const Point &p, float spread, int n, float e0, int frame)
       : particles(static_cast<std::size_t>(n), Particle(p)), activeProbability(e0), existence(e0),
         highestExistence(e0), mean(p), historyMean(p), lastActiveMean(p), lastActiveFrame(frame), bestMean(p),
         minimalSpread(spread * spread), minimalSpreadFrame(frame), creationFrame(frame) {
      ParticleRandom::Draws draws = Model::random().draws();
      const float w = 1.0f / static_cast<float>(n);
      for (Particle &q : particles) {
         q.weight = w;
         q.position.x += spread * draws.randn();
         q.position.y += spread * draws.randn();
         q.position.z += spread * draws.randn();
         const float r = draws.ran();
         q.state = r < 0.2f ? 0 : r >= 0.5f ? 2 : 1;
         if (q.state != 0) {
            q.velocity.x = 0.2f * draws.randn();
            q.velocity.y = 0.2f * draws.randn();
            q.velocity.z = 0.2f * draws.randn();
         }
      }
   }

   ~BasicParticleFilter() {
      if (confirmed)
         std::cerr << "source " << id << " " << creationFrame << " " << minimalSpreadFrame << " " << lastActiveFrame
                   << " " << bestMean.x << " " << bestMean.y << " " << bestMean.z << std::endl;
   }

   BasicParticleFilter(const BasicParticleFilter &) = delete;
   BasicParticleFilter &operator=(const BasicParticleFilter &) = delete;

   int size() const { return static_cast<int>(particles.size()); }

   void predict() {
      ParticleRandom::Draws draws = Model::random().draws();
      for (Particle &q : particles) q.predict(draws);
   }

   // The probability that this filter's source produced an observation at o.
   float prob(const Point &o, float sigma) const {
      float sum = 0.0f;
      for (const Particle &q : particles) sum += Model::observation(q, o, sigma);
      return sum * activeProbability / static_cast<float>(size());
   }

   // Absorbs a frame's observations, each with the probability that it
   // belongs to this filter and its sigma.
   void update(std::span<const Point> o, std::span<const float> association, std::span<const float> sigma,
               int frame) {
      float s = 0.0f;
      for (float p : association) s += p;
      updateExistence(s);
      if (s > 0.1f) {
         observedFrames++;
         sinceObserved = 0;
      } else {
         sinceObserved++;
      }
      sinceStrong = s > 0.4f ? 0 : sinceStrong + 1;

      const float n = static_cast<float>(size());
      std::vector<float> t(particles.size(), 0.0f);
      for (std::size_t j = 0; j < o.size(); j++) {
         if (!(association[j] > 1e-5f)) continue;
         for (std::size_t k = 0; k < particles.size(); k++)
            t[k] += association[j] * Model::observation(particles[k], o[j], sigma[j]);
      }
      float total = 1e-30f;
      for (float v : t) total += v;
      float weights = 1e-30f;
      for (std::size_t k = 0; k < particles.size(); k++) {
         particles[k].weight *= s * t[k] / total + (1.0f - s) / n;
         weights += particles[k].weight;
      }
      scaleWeights(1.0f / weights);
      updateStats(s > 0.3f, frame);
   }

   // Draws a new cloud in proportion to the weights when too few particles
   // carry most of the weight.
   void resample() {
      float squares = 0.0f;
      for (const Particle &q : particles) squares += q.weight * q.weight;
      if (1.0f / (static_cast<float>(size()) * squares) > 0.6f) return;
      const std::vector<Particle> old = particles;
      std::vector<float> cumulative(old.size());
      float sum = 0.0f;
      for (std::size_t i = 0; i < old.size(); i++) cumulative[i] = sum += old[i].weight;
      {
         ParticleRandom::Draws draws = Model::random().draws();
         for (Particle &slot : particles) {
            const float u = draws.ran();
            std::size_t k = static_cast<std::size_t>(
                std::upper_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin());
            if (k == old.size()) k--;
            slot = old[k];
            slot.weight = 1.0f;
         }
      }
      float weights = 0.0f;
      for (const Particle &q : particles) weights += q.weight;
      scaleWeights(1.0f / weights);
   }

   // Means and spread of the cloud; active tells whether the source was
   // heard in the frame.
   void updateStats(bool active, int frame) {
      float w = 0.0f;
      std::array<float, 3> first{}, second{}, past{};
      for (const Particle &q : particles) {
         const std::array<float, 3> p{q.position.x, q.position.y, q.position.z};
         const Point &h = q.history[q.historyIndex];
         const std::array<float, 3> hp{h.x, h.y, h.z};
         w += q.weight;
         for (int a = 0; a < 3; a++) {
            first[a] += q.weight * p[a];
            second[a] += q.weight * p[a] * p[a];
            past[a] += q.weight * hp[a];
         }
      }
      mean = {first[0] / w, first[1] / w, first[2] / w};
      historyMean = {past[0] / w, past[1] / w, past[2] / w};
      float spread = 0.0f;
      for (int a = 0; a < 3; a++) {
         const float variance = (second[a] - first[a] * first[a] / w) / w;
         if (variance > 0.0f) spread += variance;
      }
      if (active) {
         lastActiveMean = mean;
         lastActiveFrame = frame;
      }
      if (minimalSpread > spread) {
         minimalSpread = spread;
         minimalSpreadFrame = frame;
         bestMean = mean;
      }
   }

   // The reported position: the mean of the particles' oldest history.
   Point getStats() const { return historyMean; }

   // One line per particle on standard output: position, velocity, weight.
   void print() const {
      for (const Particle &q : particles)
         std::cout << q.position.x << " " << q.position.y << " " << q.position.z << " " << q.velocity.x << " "
                   << q.velocity.y << " " << q.velocity.z << " " << q.weight << "\n";
   }

 private:
   void scaleWeights(float factor) {
      for (Particle &q : particles) q.weight *= factor;
   }

   // Existence, observed and active probabilities after a frame whose
   // associations with this filter sum to s.
   void updateExistence(float s) {
      if (existence > highestExistence) highestExistence = existence;
      const double e = existence;
      existence = static_cast<float>(s + (1.0 - s) * (0.2 * e) / (1.0 - 0.8 * e));
      if (highestExistence > 0.98f) confirmed = true;
      if (confirmed) existence = 1.0f;
      const float r = observedProbability;
      const float a = 0.95f * r + 0.05f * (1.0f - r);
      const float b = 0.05f * r + 0.95f * (1.0f - r);
      const float g = 0.85f * s + 0.15f;
      observedProbability = 2.0f * g * a / (2.0f * (1.0f - g) * b + 2.0f * g * a);
      activeProbability = (0.95f * observedProbability + 0.05f * (1.0f - observedProbability)) * existence;
   }
};

}  // namespace NV

#endif
