/*
 * Finds the pitch lag and gain of a frame, applies the matching long-term filter and designs
 * windowed-sinc filters. The lag search scores the whole range first and then tests whether a
 * fraction of the winning lag explains the signal well enough. The filter adds a delayed, weighted
 * copy of its input or of its own output, continuing from the preceding frame when one is given. A
 * lag taken from a filter frame goes through filterLag, whose range check longTermFilter relies
 * on.
 */
#include "dsp_ltp.h"

#include <cmath>
#include <limits>
#include <string>

#include "dsp_check.h"

namespace NV::dsp {

namespace {

// The best score in positions from..to (clipped to the lags scored), above a
// running maximum that starts at 0; the first wins a tie.
struct Candidate {
   float score = 0.0f;
   float gain = 0.0f;
   int lag = 0;
};

// The gain returned belongs to the best-scoring lag and need not be the largest in the range. If
// no score is above 0, all fields stay 0.
Candidate bestIn(const std::vector<float> &score, const std::vector<float> &gain, int from, int to) {
   Candidate best;
   for (int q = std::max(from, 0); q <= to && q < static_cast<int>(score.size()); ++q)
      if (score[q] > best.score) best = {score[q], gain[q], q};
   return best;
}

}  // namespace

PitchPredictor longTermPredictor(std::span<const float> x, std::span<const float> previous, int first, int last) {
   const int n = static_cast<int>(x.size());
   require(first >= 8 && first <= last, "LTP needs 8 <= START <= END");
   if (last > n) refuse("END " + std::to_string(last) + " lies past the frame of " + std::to_string(n));
   require(previous.empty() || static_cast<int>(previous.size()) >= last, "Previous frame shorter than END");
   const int m = static_cast<int>(previous.size());
   // Indexed by the lag itself. Entries below first keep score 0, so bestIn cannot choose them.
   std::vector<float> score(static_cast<std::size_t>(last) + 1, 0.0f), gain(score.size(), 0.0f);
   float best = -std::numeric_limits<float>::max();
   int bestLag = 0;
   float bestGain = 0.0f;
   for (int l = first; l <= last; ++l) {
      float c = 0.0f, e = 0.0f;
      for (int k = l; k < n; ++k) {
         c += x[k] * x[k - l];
         e += x[k - l] * x[k - l];
      }
      if (!previous.empty())
         for (int j = 0; j < l; ++j) {
            c += x[j] * previous[j + m - l];
            e += previous[j + m - l] * previous[j + m - l];
         }
      gain[l] = static_cast<float>(c / (1e-9 + e));
      const float cc = c * c;
      // Squaring c lets a strong negative correlation win too; the sign survives in the gain. The
      // small constant keeps a silent stretch from dividing by zero.
      score[l] = static_cast<float>(cc / (1e-9 + e));
      if (score[l] > best) {
         best = score[l];
         bestLag = l;
         bestGain = static_cast<float>(c / (1e-8 + e));
      }
   }
   // A multiple of the true period can score highest, so shorter lags are tried, shortest first.
   // For bestLag = 80 the ranges are 18 to 22, 24 to 28 and 38 to 42, and the first that passes
   // ends the search.
   for (int d : {4, 3, 2}) {
      const int b = bestLag / d;
      const Candidate cand = bestIn(score, gain, b - 2, b + 2);
      bool passes = 2 * cand.score > best || cand.gain > 0.3f;
      // Half the lag needs more evidence: a good score near the sum of both lags (40 + 80 = 120),
      // or a gain above 0.2. If the cap at last - 1 empties that range, the gain decides.
      if (passes && d == 2) {
         const Candidate echo = bestIn(score, gain, cand.lag + bestLag - 2, std::min(cand.lag + bestLag + 2, last - 1));
         passes = 2 * echo.score > best || cand.gain > 0.2f;
      }
      if (passes) {
         bestLag = cand.lag;
         bestGain = cand.gain;
         break;
      }
   }
   if (static_cast<double>(bestGain) > 1.2) bestGain = 1.2f;
   if (static_cast<double>(bestGain) < -0.2) bestGain = -0.2f;
   return {bestGain, bestLag};
}

// Rounds halves up, so 40.5 becomes 41. The negated comparison below also refuses NaN, which fails
// both tests.
int filterLag(std::span<const float> filter, std::size_t n) {
   require(filter.size() >= 2, "FILTER needs a gain and a lag");
   const double lag = std::floor(0.5 + static_cast<double>(filter[1]));
   // Compared as a double, so that no value outside int is ever converted.
   if (!(lag >= 0.0 && lag <= static_cast<double>(n)))
      refuse("Lag " + std::to_string(lag) + " outside 0 to the frame length " + std::to_string(n));
   return static_cast<int>(lag);
}

void longTermFilter(std::span<const float> x, std::span<const float> previous, float weight, int lag,
                    bool recursive, std::span<float> y) {
   const int n = static_cast<int>(x.size());
   require(previous.empty() || static_cast<int>(previous.size()) >= lag, "Previous frame shorter than the lag");
   const int m = static_cast<int>(previous.size());
   for (int i = 0; i < n; ++i) y[i] = x[i];
   if (!previous.empty())
      for (int j = 0; j < lag; ++j) y[j] = y[j] + previous[j + m - lag] * weight;
   // In recursive use y[k - lag] must be final before it is read, so the previous frame goes in
   // first and k ascends. With weight 0.5, lag 1 and x = 1, 0, 0 the result is 1, 0.5, 0.25,
   // against 1, 0.5, 0 otherwise. Without recursion y must not share x's buffer.
   const std::span<const float> source = recursive ? std::span<const float>(y) : x;
   for (int k = lag; k < n; ++k) y[k] = y[k] + source[k - lag] * weight;
}

std::vector<float> lowPassDesign(int length, double theta, bool noDC, bool highPass) {
   requireLength(length - 1, "LENGTH must be at least 2");
   const int c = length / 2;
   const double pi = 3.141592653589793;
   std::vector<double> w(static_cast<std::size_t>(length));
   std::vector<float> h(static_cast<std::size_t>(length), 0.0f);
   for (int i = 0; i < length; ++i) {
      w[i] = 0.54 - 0.46 * std::cos(2 * pi * i / (length - 1));
      const double arg = theta * (i - c) * pi;
      // The centre tap is the limit of sin(arg) / arg, which would be 0 / 0 there.
      h[i] = i == c ? 1.0f : static_cast<float>(std::sin(arg) / arg);
      h[i] = static_cast<float>(w[i] * h[i]);
   }
   float sum = 0.0f;
   for (float v : h) sum += v;
   for (float &v : h) v /= sum;
   if (noDC)
      for (int i = 0; i < length; ++i) h[i] = static_cast<float>(h[i] + w[i] / (-0.54 * (length - 1)));
   if (highPass) {
      for (float &v : h) v = -v;
      // A unit impulse at the centre minus the low-pass; the two stay aligned because both are
      // centred on c.
      h[c] += 1.0f;
   }
   return h;
}

}  // namespace NV::dsp
