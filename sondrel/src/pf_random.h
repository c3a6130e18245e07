#ifndef NV_PF_RANDOM_H
#define NV_PF_RANDOM_H

// The particle filters' random numbers: a linear congruential generator for
// uniform draws and Marsaglia's polar method on the C library's rand() for
// normal ones, with a table standing in for the logarithm. Each filter
// family has one generator for the whole process, started at the same state
// in every process so that tracking repeats from run to run. Documents run
// on threads of their own, so a generator is used only under its lock: a
// filter takes it once for all the draws of one step.

#include <array>
#include <cstdint>
#include <mutex>

namespace NV {

class ParticleRandom {
   std::mutex guard;
   std::uint32_t idum = 10000;
   float cached = 0.0f;
   bool avail = false;

 public:
   // The draws of one step, under the generator's lock.
   class Draws {
      std::lock_guard<std::mutex> held;
      ParticleRandom &g;

    public:
      explicit Draws(ParticleRandom &generator) : held(generator.guard), g(generator) {}
      // Uniform in [0, 1): the generator's low 23 bits as a mantissa.
      float ran();
      // Standard normal; every second value comes from the cache.
      float randn();
   };

   Draws draws() { return Draws(*this); }
};

// ln(1 + i/256) for i < 256.
const std::array<float, 256> &logtable2();

// ln s from s's exponent and the top 8 bits of its mantissa (s > 0, finite).
float tableLog(float s);

// The likelihood of a scaled squared distance u <= 0: three Gaussians of
// decreasing weight and growing width, never below 1e-30. narrow scales the
// weight of the narrowest.
float likelihood(float u, float narrow = 1.0f);

}  // namespace NV

#endif
