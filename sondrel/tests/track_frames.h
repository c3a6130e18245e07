#ifndef NV_SONDREL_TRACK_FRAMES_H
#define NV_SONDREL_TRACK_FRAMES_H

// Candidate frames as the beamformer localiser gives them, made without
// audio, for the trackers' tests and benchmark: four candidates per analysis
// frame; the first is one of the sources heard in that frame (strength
// 0.97), the next ones the other sources (0.3), then weak candidates at
// random directions; in silence, all four are weak and random.

#include <cmath>
#include <random>
#include <vector>

#include "particle_mixture.h"

namespace NV::test {

// A source on the horizontal plane: azimuth in degrees at time t (s), and
// whether it is heard then.
struct Talker {
   double start, speed;  // degrees, degrees per second
   double from, until;   // seconds
   Point at(double t) const {
      const double az = (start + speed * t) * M_PI / 180.0;
      return {static_cast<float>(std::cos(az)), static_cast<float>(std::sin(az)), 0.0f};
   }
   bool heard(double t) const { return t >= from && t < until; }
};

// Analysis frames per second of the localiser at 16 kHz with a 256-sample
// hop (every fourth frame).
constexpr double analysesPerSecond = 16000.0 / 256.0 / 4.0;

inline Point unitNoise(std::mt19937 &rng) {
   std::normal_distribution<float> n;
   Point p{n(rng), n(rng), n(rng)};
   const float r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
   return {p.x / r, p.y / r, p.z / r};
}

// The candidates of analysis frame k; directions carry errors of about
// jitter radians.
inline std::vector<Candidate> candidateFrame(const std::vector<Talker> &talkers, int k, std::mt19937 &rng,
                                             float jitter = 0.03f) {
   const double t = k / analysesPerSecond;
   std::vector<const Talker *> heard;
   for (const Talker &s : talkers)
      if (s.heard(t)) heard.push_back(&s);
   if (!heard.empty()) std::rotate(heard.begin(), heard.begin() + k % heard.size(), heard.end());
   std::normal_distribution<float> n(0.0f, jitter);
   const float weak[] = {0.05f, 0.02f, 0.012f, 0.003f};
   std::vector<Candidate> frame;
   for (int i = 0; i < 4; i++) {
      if (i < static_cast<int>(heard.size())) {
         const Point p = heard[i]->at(t);
         Point q{p.x + n(rng), p.y + n(rng), p.z + n(rng)};
         const float r = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
         frame.push_back({{q.x / r, q.y / r, q.z / r}, i == 0 ? 0.97f : 0.3f, 0.05f});
      } else {
         frame.push_back({unitNoise(rng), weak[i], 0.05f});
      }
   }
   return frame;
}

}  // namespace NV::test

#endif
