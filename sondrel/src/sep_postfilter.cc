/*
 * Runs each frame in three stages that share the per-slot tables. beginFrame sets the leakage
 * weights for the current number of slots, observeBin turns one bin's outputs into smoothed power,
 * inverse interference and a-posteriori SNR, and finishFrame, once the bins are observed, updates
 * the remaining estimates and scales the spectrum. The noise and reverberation that observeBin
 * reads are those finishFrame left a frame earlier, or startNoise's for a new slot, so the order
 * of calls matters.
 */
#include "sep_postfilter.h"

#include <algorithm>
#include <cmath>

namespace NV {

namespace {

// Bins whose smoothed a-priori SNR makes up a slot's frame SNR.
constexpr int frameSnrFirst = 8;
constexpr int frameSnrLast = 99;
constexpr int frameSnrBins = frameSnrLast - frameSnrFirst + 1;
// Frames of the noise's minimum search window.
constexpr int minimumSearchFrames = 40;
constexpr float leak = 0.144f;

float &at(std::vector<float> &table, int k) { return table[static_cast<std::size_t>(k)]; }

}  // namespace

// Entry i belongs to v = i / 2, so the last real value, at index 20, is v = 10. The lookup reads
// at most index 20 and never reaches the padding.
const std::array<float, 24> hypergeomGainTable = {
    0.75008f, 0.9364f,  1.11688f, 1.28852f, 1.45013f, 1.60184f, 1.74422f, 1.87812f,
    2.00448f, 2.12417f, 2.23799f, 2.34656f, 2.45053f, 2.55031f, 2.64646f, 2.73921f,
    2.82895f, 2.91602f, 3.00049f, 3.08265f, 3.1627f,  0.0f,     0.0f,     0.0f};

// The 29 weights sum to 1, which makes the global SNR a weighted mean; index 14 is the centre.
const std::array<float, 32> g_window = {
    0.000728f, 0.002882f, 0.006366f, 0.011029f, 0.016667f, 0.023033f, 0.029849f, 0.036818f,
    0.043634f, 0.050000f, 0.055638f, 0.060301f, 0.063785f, 0.065938f, 0.066667f, 0.065938f,
    0.063785f, 0.060301f, 0.055638f, 0.050000f, 0.043634f, 0.036818f, 0.029849f, 0.023033f,
    0.016667f, 0.011029f, 0.006366f, 0.002882f, 0.000728f, 0.0f,      0.0f,      0.0f};

// Rises from almost 0 at x = 0 through 0.5 at x = 0.316 to 0.91 at x = 1. The 1e-15 keeps the
// division finite at x = 0.
float qcurve(float x, float, float) {
   const double xd = x;
   return static_cast<float>(1.0 / (1.0 + static_cast<double>(0.1f) / (xd * xd + 1e-15)));
}

float hypergeom_gain_log(float v) {
   if (v > 9.5f) return 1.0f;
   const float x = 2.0f * v;
   // Only a NaN or a negative v would reach outside the table.
   const int i = std::clamp(static_cast<int>(std::floor(x)), 0, 19);
   const float f = x - static_cast<float>(i);
   const float interpolated = (1.0f - f) * hypergeomGainTable[i] + f * hypergeomGainTable[i + 1];
   return static_cast<float>(interpolated / std::sqrt(static_cast<double>(v + 0.0001f)));
}

// With a = 0.144, the denominator is (1 - a)(1 + (n - 1)a) written out: 0.979264 is 1 - a^2 and
// 0.123264 is a(1 - a). The diagonal then follows from a row times its column being 1. For n = 2
// the values are -0.1470 and 1.0212; for n = 1 the diagonal is 1.
LeakageInverse LeakageInverse::of(int n) {
   const float off = -leak / (static_cast<float>(n - 2) * 0.123264f + 0.979264f);
   return {off, 1.0f - off * static_cast<float>(n - 1) * leak};
}

PostFilterSlot::PostFilterSlot() { clear(); }

// The constructor relies on this to size the tables as well as zero them, so a new estimate must
// join the list.
void PostFilterSlot::clear() {
   for (std::vector<float> *t : {&outputPower, &speechPower, &reverb, &smoothedPrioriSnr, &minimumPower,
                                 &windowMinimum, &posterioriSnr, &prioriSnr, &noise})
      t->assign(separationTableBins, 0.0f);
}

PostFilter::PostFilter(ReverbModel _reverb)
    : reverb(_reverb), slots(separationSlots), inverseNoise(separationTableBins * separationSlots, 0.0f) {}

void PostFilter::openSlot(int s) { slots[static_cast<std::size_t>(s)].clear(); }

// The removed slot's old estimates end up at n - 1, so openSlot must clear that position before it
// is used again. inverseNoise is not moved because observeBin rewrites it each frame.
void PostFilter::removeSlot(int s, int n) {
   std::rotate(slots.begin() + s, slots.begin() + s + 1, slots.begin() + n);
}

void PostFilter::startNoise(int s, int k, float channelNoiseSum, int channels) {
   at(slots[static_cast<std::size_t>(s)].noise, k) =
       1.4f / static_cast<float>(channels * channels) * channelNoiseSum;
}

void PostFilter::beginFrame(int n) { leakage = LeakageInverse::of(n); }

namespace {

// The sum of v[0 .. n) without v[s].
float othersSum(const std::array<float, separationSlots> &v, int n, int s) {
   float sum = 0.0f;
   for (int i = 0; i < n; i++)
      if (i != s) sum += v[i];
   return sum;
}

}  // namespace

// The loops stay separate because each slot's leakage needs the finished powers of the others. For
// two slots with p1 of 101 and 11, p2 becomes about 101.5 and, through the floor, 1; the weak slot
// is then charged 0.144 * 101.5 = 14.6 of leakage and the strong one 0.144.
void PostFilter::observeBin(int k, int n, const Complex *y) {
   std::array<float, separationSlots> p1{}, p2{};
   for (int s = 0; s < n; s++) {
      PostFilterSlot &f = slots[static_cast<std::size_t>(s)];
      float &smoothed = at(f.outputPower, k);
      smoothed = static_cast<float>(0.3 * smoothed + 0.7 * static_cast<double>(std::norm(y[s])));
      p1[s] = std::max(smoothed - 0.5f * at(f.noise, k), 1.0f);
   }
   for (int s = 0; s < n; s++)
      p2[s] = std::max(leakage.diagonal * p1[s] + leakage.offDiagonal * othersSum(p1, n, s), 1.0f);
   float reverbSum = 0.0f;
   for (int s = 0; s < n; s++) reverbSum += at(slots[static_cast<std::size_t>(s)].reverb, k);
   for (int s = 0; s < n; s++) {
      PostFilterSlot &f = slots[static_cast<std::size_t>(s)];
      const float leaked = n == 1 ? leak : leak * std::max(othersSum(p2, n, s), 1.0f);
      const float total = std::max(0.0f, leaked + reverbSum);
      // The added 1 keeps the inverse finite when noise, leakage and reverberation are all near
      // zero.
      const float inverse = 1.0f / (total + at(f.noise, k) + 1.0f);
      inverseNoise[static_cast<std::size_t>(k * separationSlots + s)] = inverse;
      // This is the power ratio less 1, so a silent output gives -1; finishFrame adds the 1 back
      // where it needs the ratio itself.
      at(f.posterioriSnr, k) = std::norm(y[s]) * inverse - 1.0f;
   }
}

// The a-priori SNR must be done for the whole slot before the gains, which average it over
// neighbouring bins. Noise and speech power are taken from Y before it is scaled.
void PostFilter::finishFrame(int n, int count, std::vector<Complex> &y, bool applyGains) {
   const bool newWindow = count % minimumSearchFrames == 0;
   for (int s = 0; s < n; s++) {
      PostFilterSlot &f = slots[static_cast<std::size_t>(s)];
      auto Y = [&](int k) -> Complex & { return y[static_cast<std::size_t>(k * separationSlots + s)]; };
      auto inverse = [&](int k) { return inverseNoise[static_cast<std::size_t>(k * separationSlots + s)]; };

      // A-priori SNR, decision-directed.
      float frameSum = 0.0f;
      for (int k = 0; k < postFilterGainBins; k++) {
         const double xi = at(f.prioriSnr, k);
         // The weight of the new observation grows with the previous SNR: 0.05 at xi = 0, 0.275 at
         // xi = 1, towards 0.95 for large xi. speechPower still holds the previous frame's value
         // here.
         const auto eta = static_cast<float>(0.9 * xi * xi / ((1.0 + xi) * (1.0 + xi)) + 0.05);
         const float next = eta * std::max(at(f.posterioriSnr, k), 0.0f) +
                            (1.0f - eta) * (0.8f * at(f.speechPower, k) * inverse(k) + 0.2f * at(f.prioriSnr, k));
         at(f.prioriSnr, k) = std::min(next, 100.0f);
         float &zeta = at(f.smoothedPrioriSnr, k);
         zeta = 0.7f * zeta + 0.3f * at(f.prioriSnr, k);
         if (k >= frameSnrFirst && k <= frameSnrLast) frameSum += zeta;
      }

      // Stationary noise, from the minimum of the frequency-smoothed power.
      for (int k = 1; k < postFilterGainBins - 1; k++) {
         const auto sf = static_cast<float>(0.25 * at(f.outputPower, k - 1) + 0.5 * at(f.outputPower, k) +
                                            0.25 * at(f.outputPower, k + 1));
         float &smin = at(f.minimumPower, k);
         float &stmp = at(f.windowMinimum, k);
         // The minimum carries over from the window just ended, so it spans the last 41 to 80
         // frames. In a cleared slot it stays 0 until the second restart, and until then only the
         // noise > sf test can move the noise.
         if (newWindow) {
            smin = std::min(stmp, sf);
            stmp = sf;
         } else {
            smin = std::min(smin, sf);
            stmp = std::min(stmp, sf);
         }
         float &noise = at(f.noise, k);
         // Settles at 0.14 / 0.1 = 1.4 times a steady power, the same factor startNoise uses: a
         // constant power of 10 leads to 14.
         if (5.0f * smin > sf || noise > sf) noise = 0.9f * noise + 0.14f * std::max(std::norm(Y(k)), 0.1f);
      }

      const float presence = qcurve(frameSum / static_cast<float>(frameSnrBins));
      const std::vector<float> &zeta = f.smoothedPrioriSnr;
      for (int k = 0; k < postFilterGainBins; k++) {
         float local;
         if (k >= 2 && k <= postFilterGainBins - 3)
            local = static_cast<float>(0.2 * (static_cast<double>(zeta[k - 2]) + zeta[k - 1] + zeta[k] + zeta[k + 1] +
                                              zeta[k + 2]));
         else
            local = static_cast<float>(0.25 * zeta[std::max(k - 1, 0)] + 0.5 * zeta[k] + 0.25 * zeta[k + 1]);
         float global = 0.0f;
         // Past either end the edge bin is counted again, which keeps the weights' sum at 1.
         for (int i = 0; i < 29; i++) global += g_window[i] * zeta[std::clamp(k - 14 + i, 0, postFilterGainBins - 1)];
         float q = static_cast<float>(1.0 - (0.99 * qcurve(local) + 0.01) * (0.99 * qcurve(global) + 0.01) *
                                                (0.8 * presence + 0.2));
         // Probability that the source is absent. The limits keep the odds q / (1 - q) between
         // about 0.02 and 9, so neither decision is ever final.
         q = std::clamp(q, 0.02f, 0.9f);
         const float xi = at(f.prioriSnr, k);
         const float r = xi / (1.0f + xi);
         const float v = (at(f.posterioriSnr, k) + 1.0f) * r;
         const float g1 = std::min(r * hypergeom_gain_log(v), 1.0f);
         float &speech = at(f.speechPower, k);
         speech = std::norm(Y(k)) * g1 * g1;
         float &rev = at(f.reverb, k);
         // Feeds the interference total of all slots in the next frame's observeBin.
         rev = reverb.decay * rev + reverb.decay * reverb.gain * speech;
         const auto decay = static_cast<float>(std::exp(-static_cast<double>(std::min(v, 20.0f))));
         const float odds = q / (1.0f - q) * (1.0f + xi) * decay;
         const auto p = static_cast<float>(1.0 / (1.0 + odds));
         // Geometric mix of g1 and 0.1, weighted by the presence probability p. With q = 0.5, xi =
         // 1 and an a-posteriori SNR of 1, v is 1, g1 0.558, the odds 0.736 and p 0.576, giving a
         // gain of about 0.27.
         const double gain = std::pow(static_cast<double>(g1), static_cast<double>(p)) *
                             std::pow(static_cast<double>(0.1f), 1.0 - static_cast<double>(p));
         if (applyGains) Y(k) = static_cast<float>(gain) * Y(k);
      }
   }
}

}  // namespace NV
