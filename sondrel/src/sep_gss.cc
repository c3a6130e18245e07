/*
 * Separates the tracked sources of a microphone array, one slot per source, by adapting a demixing
 * matrix in each frequency bin. For a frame, follow matches slots to the tracker's sources and
 * sets their delays, separate adapts the weights and fills the shared output table and the
 * post-filter's gains, and synthesise turns one slot's column into sound. Active slots fill
 * indexes 0 to nbSources - 1, and the post-filter's slots are opened and removed in step with
 * them. Weights and overlap persist from frame to frame.
 */
#include "sep_gss.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "BaseException.h"
#include "loc_window.h"

namespace NV {

namespace {

// Plain single-precision products: no special cases for infinities.
inline Complex times(Complex a, Complex b) {
   return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Distance of the source point to a microphone minus its distance to the
// array centre sets each microphone's delay; the point lies 150 m away.
constexpr double steeringDistance = 15000.0;

[[noreturn]] void refuse(const std::string &message) { throw new GeneralException(message, __FILE__, __LINE__); }

// Called while the transform's arguments are evaluated, so a bad length is refused before the
// transform is built.
int checkedLength(int length) {
   if (length < GeometricSeparator::minLength || length > GeometricSeparator::maxLength)
      refuse("LENGTH is " + std::to_string(length) + ", outside " + std::to_string(GeometricSeparator::minLength) +
             " to " + std::to_string(GeometricSeparator::maxLength));
   return length;
}

}  // namespace

// The weights of bin k start at k * arrayMics, however many channels are in use.
SeparationSlot::SeparationSlot()
    : demixing(static_cast<std::size_t>(separationTableBins * arrayMics)),
      overlap(static_cast<std::size_t>(separationTableBins - 1)) {}

// Slots and output are allocated here at full size, so sources can come and go without resizing
// them. The output is stored bin by bin: slot s of bin k is at k * separationSlots + s.
GeometricSeparator::GeometricSeparator(int length, float _delayFactor, ReverbModel reverb, unsigned fftFlags)
    : frameLength(length),
      delayFactor(_delayFactor),
      fft(checkedLength(length), fftFlags),
      window(static_cast<std::size_t>(length)),
      slots(separationSlots),
      output(static_cast<std::size_t>(separationTableBins * separationSlots)),
      filter(reverb) {
   conj_window(window.data(), length);
}

// The caller must have checked that a slot is free. Clearing initialised makes separate reset the
// weights a previous source left, and the zeroed overlap keeps that source's tail out of the new
// one's first block.
int GeometricSeparator::openSlot(int id, std::ostream &log) {
   const int s = nbSources++;
   SeparationSlot &slot = slots[static_cast<std::size_t>(s)];
   slot.sourceId = id;
   slot.initialised = false;
   std::fill(slot.overlap.begin(), slot.overlap.end(), 0.0f);
   filter.openSlot(s);
   log << "Created source " << id << " with id " << s << std::endl;
   return s;
}

void GeometricSeparator::removeSlot(int s, std::ostream &log) {
   log << "removing source " << s << " (id " << slots[static_cast<std::size_t>(s)].sourceId << ")\n";
   // Keeps the order of the remaining slots and parks the freed one just past them for reuse:
   // removing 1 from 0 1 2 3 gives 0 2 3 1. The post-filter is given the count from before the
   // removal.
   std::rotate(slots.begin() + s, slots.begin() + s + 1, slots.begin() + nbSources);
   filter.removeSlot(s, nbSources);
   nbSources--;
}

// A delay is positive when the microphone is nearer to the source than the array centre: one lying
// 5 units towards it gets about 5 * delayFactor. The distances are in double because a small
// difference of two values near 15000 would lose digits in float.
void GeometricSeparator::steer(int s, const Point &d, int channels) {
   const double px = steeringDistance * d.x, py = steeringDistance * d.y, pz = steeringDistance * d.z;
   const double far = std::sqrt(px * px + py * py + pz * pz);
   SeparationSlot &slot = slots[static_cast<std::size_t>(s)];
   for (int m = 0; m < channels; m++) {
      const double dx = px - mics[m].x, dy = py - mics[m].y, dz = pz - mics[m].z;
      slot.delays[m] = static_cast<float>(delayFactor * (far - std::sqrt(dx * dx + dy * dy + dz * dz)));
   }
}

// Expects the complete list of current sources, since a slot whose id is absent is removed. Known
// sources keep their slot and weights and are merely steered again.
void GeometricSeparator::follow(std::span<const TrackedSource> sources, int channels, std::ostream &log) {
   channels = std::clamp(channels, 0, arrayMics);
   const int before = nbSources;
   std::array<bool, separationSlots> seen{};
   for (const TrackedSource &source : sources) {
      int s = 0;
      while (s < nbSources && slots[static_cast<std::size_t>(s)].sourceId != source.id) s++;
      if (s == nbSources) {
         if (nbSources == separationSlots) {
            log << "SeparGSS: no slot left for source " << source.id << ", skipped" << std::endl;
            continue;
         }
         s = openSlot(source.id, log);
      }
      seen[s] = true;
      steer(s, source.direction, channels);
   }
   // Runs downwards because a removal shifts the higher slots down by one, while seen still uses
   // the old indexes. With 1 and 2 gone, removing 2 first leaves 1 in place. Slots opened during
   // this call lie at before or above and need no check.
   for (int s = before - 1; s >= 0; s--)
      if (!seen[s]) removeSlot(s, log);
}

// Takes one adaptation step for bin k. The outputs of the old weights drive the decorrelation, the
// constraint then works on the weights that result, and the stored output comes from the final
// ones.
void GeometricSeparator::adaptBin(int k, std::span<const Complex> x, std::span<const Complex> steering) {
   const int n = nbSources;
   const auto N = static_cast<int>(x.size());
   // Points into the slot's own table, so changes to the weights carry over to the next frame.
   auto W = [&](int s) { return slots[static_cast<std::size_t>(s)].demixing.data() + k * arrayMics; };
   auto A = [&](int s, int m) { return steering[static_cast<std::size_t>(s * arrayMics + m)]; };
   auto demix = [&](Complex *y) {
      for (int s = 0; s < n; s++) {
         Complex sum{};
         for (int m = 0; m < N; m++) sum += times(W(s)[m], x[m]);
         y[s] = sum;
      }
   };
   std::array<Complex, separationSlots> y;
   demix(y.data());

   // Decorrelation: the outputs' cross-correlation, gradient step.
   float energy = 0.0f;
   for (int m = 0; m < N; m++) energy += std::norm(x[m]);
   // The decorrelation step grows with the fourth power of the input level; dividing by the
   // squared energy keeps loud frames from blowing it up, and the 1 keeps silence from dividing by
   // zero.
   const float alpha = 4.0f * static_cast<float>(N) * mu / (1.0f + energy * energy);
   // y stays fixed throughout, so the order of the rows does not matter. With a single source g is
   // zero and this step changes nothing.
   for (int i = 0; i < n; i++) {
      Complex g{};
      for (int j = 0; j < n; j++)
         if (j != i) g += times(timesConjugate(y[i], y[j]), y[j]);
      const Complex step = alpha * g;
      Complex *w = W(i);
      for (int m = 0; m < N; m++) w[m] -= timesConjugate(step, x[m]);
   }

   // Geometric constraint: unit gain towards the slot's own source, none
   // towards the others.
   std::array<Complex, separationSlots * separationSlots> c;
   // All errors are computed before the next loop changes a weight, so the rows are corrected
   // against the same state.
   for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
         Complex sum{};
         for (int m = 0; m < N; m++) sum += timesConjugate(W(i)[m], A(j, m));
         c[static_cast<std::size_t>(i * separationSlots + j)] = i == j ? sum - 1.0f : sum;
      }
   const float beta = 2.0f / static_cast<float>(N) * mu;
   for (int i = 0; i < n; i++) {
      Complex *w = W(i);
      for (int m = 0; m < N; m++) {
         Complex sum{};
         for (int j = 0; j < n; j++) sum += times(c[static_cast<std::size_t>(i * separationSlots + j)], A(j, m));
         // The factor 0.995 also shrinks the weights by half a percent per frame, so they fade
         // unless the steps sustain them.
         w[m] = 0.995f * (w[m] - beta * sum);
      }
   }
   demix(&output[static_cast<std::size_t>(k * separationSlots)]);
}

// Runs before separate changes any state, so a refused frame leaves the slots as they were. The
// noise is checked on every frame, although separate reads it just for fresh slots.
void GeometricSeparator::requireFrame(std::span<const std::span<const Complex>> spectra,
                                      std::span<const std::span<const float>> noise) const {
   const auto N = static_cast<int>(spectra.size());
   if (N < 1 || N > arrayMics)
      refuse("INPUT holds " + std::to_string(N) + " channels, not 1 to " + std::to_string(arrayMics));
   if (static_cast<int>(noise.size()) < N)
      refuse("NOISE holds " + std::to_string(noise.size()) + " channels, fewer than INPUT's " + std::to_string(N));
   for (int m = 0; m < N; m++) {
      if (static_cast<int>(spectra[m].size()) < bins())
         refuse("the spectrum of channel " + std::to_string(m) + " has " + std::to_string(spectra[m].size()) +
                " bins, not " + std::to_string(bins()));
      if (static_cast<int>(noise[m].size()) < separatedBins)
         refuse("the noise of channel " + std::to_string(m) + " has " + std::to_string(noise[m].size()) +
                " bins, fewer than " + std::to_string(separatedBins));
   }
}

// Call follow first, with at least as many channels as spectra holds, because steer sets the
// delays of just those channels. With no active source it returns without touching the output.
void GeometricSeparator::separate(std::span<const std::span<const Complex>> spectra,
                                  std::span<const std::span<const float>> noise, int count) {
   requireFrame(spectra, noise);
   const auto N = static_cast<int>(spectra.size());
   const int n = nbSources;
   if (n == 0) return;

   // Steering at bin 0, and the step that turns it to the next bin.
   std::array<Complex, separationSlots * arrayMics> steering, rotation;
   std::array<bool, separationSlots> fresh{};
   for (int s = 0; s < n; s++) {
      SeparationSlot &slot = slots[static_cast<std::size_t>(s)];
      for (int m = 0; m < N; m++) {
         const float d = slot.delays[m];
         // The phase a delay adds per bin, with d counted in samples: d = 8 in a frame of 1024
         // turns 1/128 of a circle per bin, so half a circle by bin 64.
         const float theta = 2.0f * static_cast<float>(M_PI) * d / static_cast<float>(frameLength);
         rotation[static_cast<std::size_t>(s * arrayMics + m)] = {std::cos(theta), -std::sin(theta)};
         // The phase is zero at bin 0. The gain rises slightly for nearer microphones: d = 2 gives
         // 1.01.
         steering[static_cast<std::size_t>(s * arrayMics + m)] = {static_cast<float>(1.0 + d / 200.0), 0.0f};
      }
      // Must be read before initialised is set, or a new slot would keep its old weights.
      fresh[s] = !slot.initialised;
      slot.initialised = true;
   }

   filter.beginFrame(n);
   // Starts a fresh slot with a gain near 0.8 towards its own source: with 8 microphones each
   // weight is about 0.1 and their matched contributions add up.
   const float start = 0.8f / static_cast<float>(N);
   std::array<Complex, arrayMics> x;
   for (int k = 0; k < bins(); k++) {
      Complex *y = &output[static_cast<std::size_t>(k * separationSlots)];
      if (k > maxBin) {
         std::fill(y, y + n, Complex{});
         continue;
      }
      for (int s = 0; s < n; s++) {
         if (!fresh[s]) continue;
         Complex *w = slots[static_cast<std::size_t>(s)].demixing.data() + k * arrayMics;
         // Done inside the bin loop because steering holds the phases of the current bin at this
         // point.
         for (int m = 0; m < N; m++) w[m] = start * steering[static_cast<std::size_t>(s * arrayMics + m)];
         float noiseSum = 0.0f;
         for (int m = 0; m < N; m++) noiseSum += noise[m][static_cast<std::size_t>(k)];
         filter.startNoise(s, k, noiseSum, N);
      }
      for (int m = 0; m < N; m++) x[m] = spectra[m][static_cast<std::size_t>(k)];
      // Fills the outputs y points to, which observeBin needs next.
      adaptBin(k, std::span<const Complex>(x.data(), static_cast<std::size_t>(N)), steering);
      filter.observeBin(k, n, y);
      for (int s = 0; s < n; s++)
         for (int m = 0; m < N; m++) {
            Complex &a = steering[static_cast<std::size_t>(s * arrayMics + m)];
            // Turns the steering on to bin k + 1, sparing a sine and cosine per bin. It has to
            // follow adaptBin and run for each bin in sequence, or later bins would get the wrong
            // phase.
            a = times(a, rotation[static_cast<std::size_t>(s * arrayMics + m)]);
         }
   }
   filter.finishFrame(n, count, output, postFilterGains);
}

// Writes half a frame of samples to out, which must have room for them. Call it once per slot
// after each separate: a second call would add the frame to its own saved half. The transform's
// buffers are shared by the slots, so the result is copied out before returning.
void GeometricSeparator::synthesise(int s, std::span<float> out) {
   const int half = frameLength / 2;
   std::span<Complex> freq = fft.frequencySide();
   for (int k = 0; k < bins(); k++) {
      Complex &y = output[static_cast<std::size_t>(k * separationSlots + s)];
      // y is a reference, so the silenced bins are cleared in the output table too.
      if (k < firstSoundingBin || k > maxBin) y = Complex{};
      freq[static_cast<std::size_t>(k)] = y;
   }
   fft.inverse();
   std::span<float> t = fft.timeSide();
   for (int i = 0; i < frameLength; i++)
      t[static_cast<std::size_t>(i)] = static_cast<float>(static_cast<double>(t[static_cast<std::size_t>(i)]) *
                                                          window[static_cast<std::size_t>(i)] * 0.003);
   std::vector<float> &overlap = slots[static_cast<std::size_t>(s)].overlap;
   // Overlap-add: the first half joins the second half saved from the previous frame, and the new
   // second half is kept. A frame of 1024 thus yields 512 samples per call.
   for (int i = 0; i < half; i++) {
      out[static_cast<std::size_t>(i)] = overlap[static_cast<std::size_t>(i)] + t[static_cast<std::size_t>(i)];
      overlap[static_cast<std::size_t>(i)] = t[static_cast<std::size_t>(half + i)];
   }
}

}  // namespace NV
