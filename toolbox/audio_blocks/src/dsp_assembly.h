#ifndef NV_DSP_ASSEMBLY_H
#define NV_DSP_ASSEMBLY_H

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace NV::dsp {

// Building frames from neighbouring frames of one stream. A neighbour that
// does not exist (before the first frame) is std::nullopt. Every kernel
// refuses, with a GeneralException, a frame too short for what it reads.

using Neighbour = std::optional<std::span<const float>>;

// Widens cur to out.size() samples: h1 = (L - n) / 2 from the end of prev
// (zeros without it), cur, then h2 = L - n - h1 from the start of next.
// prev is indexed with cur's length, as frames of one length overlap.
void overlapFrame(Neighbour prev, std::span<const float> cur, std::span<const float> next, std::span<float> out);

// The middle n / 2 samples of cur (out), with the tail of prev added onto
// its head and the head of next onto its tail.
void overlapAdd(Neighbour prev, std::span<const float> cur, std::span<const float> next, std::span<float> out);

// `missing` frames of zeros, then the first `length` samples of each frame,
// back to back.
void packFrames(std::size_t missing, std::span<const std::span<const float>> frames, std::size_t length,
                std::span<float> out);

// The frame of a stream delayed by r samples (0 <= r < out.size()): the last
// r samples of prev, then the head of cur; zeros for a missing frame.
void delayFrame(Neighbour prev, Neighbour cur, std::size_t r, std::span<float> out);

// w[i] = 0.5 - 0.5 cos(2 pi i / n), the periodic Hann window.
std::vector<float> periodicHann(std::size_t n);

// center weighted by w, plus left weighted by 1 - w on the first half and
// right on the second.
void smoothAdd(std::span<const float> left, std::span<const float> center, std::span<const float> right,
               std::span<const float> w, std::span<float> out);

// Cuts a stream arriving in frames of any length into frames of a fixed
// length whose starts are `advance` samples apart, the first at sample 0.
class Reframer {
   std::vector<float> carry;  // the samples from the next frame's start on
   std::size_t held = 0;      // how many of carry are filled
   std::size_t skip = 0;      // input samples still to drop before it
   std::size_t length;
   std::size_t advance;

 public:
   Reframer(std::size_t _length, std::size_t _advance) : length(_length), advance(_advance) {}
   // True until enough input is held for the next frame.
   bool wantsInput() const { return held < length; }
   void feed(std::span<const float> x);
   // The next frame (out.size() == length); it must not want input.
   void take(std::span<float> out);
   void restart() { held = skip = 0; }
};

}  // namespace NV::dsp

#endif
