#ifndef NV_PARTICLE_MIXTURE_H
#define NV_PARTICLE_MIXTURE_H

// Tracks any number of sources with one particle filter each: every frame
// the candidates are shared among the filters, false alarms and new sources
// (pf_association.h), every filter absorbs its share, probable new sources
// start filters with ids never used before, and filters whose sources have
// gone are deleted.

#include <memory>
#include <span>
#include <vector>

#include "particle_filter.h"
#include "pf_association.h"

namespace NV {

// One candidate of a frame: where, the probability that it is a real
// source, and the spread of its position.
struct Candidate {
   Point position;
   float strength;
   float sigma;
};

// Whether a filter's source has gone: the longer it has been observed, the
// longer a gap it survives; none survives more than strongGap updates
// without a strong observation.
inline bool sourceGone(int observedFrames, int sinceObserved, int sinceStrong, int strongGap) {
   return (observedFrames == 0 && sinceObserved > 4) || (observedFrames == 1 && sinceObserved > 6) ||
          (observedFrames <= 3 && sinceObserved > 8) || (observedFrames <= 7 && sinceObserved > 12) ||
          sinceStrong > strongGap;
}

template <class Model>
class BasicParticleMixture {
 public:
   using Filter = BasicParticleFilter<Model>;

   // Candidates whose new-source probability is above this start a filter.
   static constexpr float newSourceThreshold = 0.3f;

   BasicParticleMixture(int particlesPerFilter, float initialSpread)
       : particles(particlesPerFilter), spread(initialSpread) {}

   void predict() {
      for (const std::unique_ptr<Filter> &f : filters) f->predict();
   }

   void resample() {
      for (const std::unique_ptr<Filter> &f : filters) f->resample();
   }

   // One frame's candidates (at least one), at frame.
   void update(std::span<const Candidate> candidates, int frame) {
      const std::size_t n = candidates.size();
      std::vector<Point> positions(n);
      std::vector<float> strengths(n), sigmas(n);
      for (std::size_t j = 0; j < n; j++) {
         positions[j] = candidates[j].position;
         strengths[j] = candidates[j].strength;
         sigmas[j] = candidates[j].sigma;
      }
      std::vector<std::vector<float>> likelihood(filters.size(), std::vector<float>(n));
      for (std::size_t m = 0; m < filters.size(); m++)
         for (std::size_t j = 0; j < n; j++) likelihood[m][j] = filters[m]->prob(positions[j], sigmas[j]);
      const std::vector<std::vector<float>> h = associate(strengths, likelihood);

      std::vector<float> share(n);
      for (std::size_t m = 0; m < filters.size(); m++) {
         for (std::size_t j = 0; j < n; j++) share[j] = h[j][firstFilter + m];
         filters[m]->update(positions, share, sigmas, frame);
      }
      for (std::size_t j = 0; j < n; j++)
         if (h[j][newSource] > newSourceThreshold) {
            filters.push_back(std::make_unique<Filter>(positions[j], spread, particles, h[j][newSource], frame));
            filters.back()->id = nextId++;
         }
      std::erase_if(filters, [](const std::unique_ptr<Filter> &f) {
         return sourceGone(f->observedFrames, f->sinceObserved, f->sinceStrong, Model::strongGap);
      });
   }

   const std::vector<std::unique_ptr<Filter>> &tracked() const { return filters; }

 private:
   int particles;
   float spread;
   std::vector<std::unique_ptr<Filter>> filters;
   int nextId = 0;
};

}  // namespace NV

#endif
