#ifndef NV_SEP_POSTFILTER_H
#define NV_SEP_POSTFILTER_H

// The separation's post-filter: per source slot and bin it estimates the
// stationary noise, the leakage of the other separated sources and the late
// reverberation of the source's own signal, derives the a-posteriori and
// a-priori SNRs and the probability that the bin holds the source, and
// scales the separated spectrum by a log-spectral-amplitude gain weighted by
// that probability, never below 0.1.

#include <array>
#include <complex>
#include <vector>

#include "loc_spectra.h"

namespace NV {

// Sizes of the separation's tables: slots, bins (frames of at most 1024
// samples) and the bins whose estimates are kept (0 to 169); gains cover
// bins 0 to 168.
constexpr int separationSlots = 30;
constexpr int separationTableBins = 513;
constexpr int separatedBins = 170;
constexpr int postFilterGainBins = 169;

// 1 / (1 + 0.1 / (x^2 + 1e-15)): how likely an SNR of x is speech. The last
// two arguments are not used.
float qcurve(float x, float = 0.0f, float = 0.0f);

// The log-spectral-amplitude gain's special function of v, from a table of
// v = 0, 0.5, ..., 10, divided by sqrt(v + 0.0001); 1 above 9.5.
float hypergeom_gain_log(float v);

// The table behind hypergeom_gain_log, padded with zeros.
extern const std::array<float, 24> hypergeomGainTable;

// Weights of the global SNR: a raised cosine over 29 bins, padded with zeros.
extern const std::array<float, 32> g_window;

// The inverse of the n x n matrix with 1 on the diagonal and the leakage
// 0.144 elsewhere: its off-diagonal and diagonal values.
struct LeakageInverse {
   float offDiagonal;
   float diagonal;
   static LeakageInverse of(int n);
};

// One slot's estimates, per bin.
struct PostFilterSlot {
   std::vector<float> outputPower, speechPower, reverb, smoothedPrioriSnr, minimumPower, windowMinimum,
       posterioriSnr, prioriSnr, noise;

   PostFilterSlot();
   void clear();
};

// The post-filter of slots 0 .. n - 1. Y is the separation's table of
// separated spectra, bin-major: Y[k * separationSlots + s].
class PostFilter {
   ReverbModel reverb;
   std::vector<PostFilterSlot> slots;
   std::vector<float> inverseNoise;  // bin-major, as Y; this frame only
   LeakageInverse leakage{0.0f, 1.0f};

 public:
   explicit PostFilter(ReverbModel reverb);

   // Slot s starts afresh: every estimate 0.
   void openSlot(int s);
   // Removes slot s of n: the slots above move down one.
   void removeSlot(int s, int n);
   // A new slot's noise at bin k from the sum over the channels' noise
   // estimates: 1.4 / channels^2 times it.
   void startNoise(int s, int k, float channelNoiseSum, int channels);

   // Before the bins of a frame with n slots.
   void beginFrame(int n);
   // Bin k's power, leakage and a-posteriori SNR, once Y of every slot is
   // final for the bin (k < separatedBins).
   void observeBin(int k, int n, const Complex *y);
   // After the bins: the a-priori SNR, the noise (minimum search restarting
   // on frames that are multiples of 40), the speech presence and the gain
   // of bins 0 to 168. applyGains false leaves Y as it was (the estimates
   // still move on), which shows what the gains add.
   void finishFrame(int n, int count, std::vector<Complex> &y, bool applyGains = true);

   const PostFilterSlot &slot(int s) const { return slots[static_cast<std::size_t>(s)]; }
};

}  // namespace NV

#endif
