#ifndef NV_DSP_FRAME_H
#define NV_DSP_FRAME_H

#include <span>

namespace NV::dsp {

// Element-wise rules over one frame, single precision. `out` must have the
// length of `in` and may be the same buffer.

// ln(x + FLT_MIN), so that silence stays finite; flog instead of the library
// logarithm when fast.
void logFrame(std::span<const float> in, std::span<float> out, bool fast);
// e^x; fexp when fast.
void expFrame(std::span<const float> in, std::span<float> out, bool fast);
// The sign flipped where x < 0; -0 and NaN are copied.
void absFrame(std::span<const float> in, std::span<float> out);
void sqrtFrame(std::span<const float> in, std::span<float> out);
// x^exponent for x > 0, otherwise 0 (NaN included).
void powFrame(std::span<const float> in, std::span<float> out, float exponent);
// threshold where threshold > x, otherwise x (NaN is copied).
void floorFrame(std::span<const float> in, std::span<float> out, float threshold);
void gainFrame(std::span<const float> in, std::span<float> out, float gain);
// sum_j coef[j] x^j by ascending powers (not Horner's scheme): the rounding
// follows that order. An empty coef gives 0.
void polyFrame(std::span<const float> in, std::span<const float> coef, std::span<float> out);

// Measures of one frame.

// sqrt(0.0001 + sum x^2): the sum in single precision, the rest in double.
float amplitude(std::span<const float> x);
// The mean of the squares (no root), summed in double; NaN for no values.
float meanSquare(std::span<const float> x);
// How many neighbouring pairs have a product below zero.
float zeroCrossings(std::span<const float> x);
// -sum p ln p over the non-zero values, p = x^2 / sum x^2.
float entropy(std::span<const float> x);
// The cosine of the angle between a and b (same length), in double.
float cosineSimilarity(std::span<const float> a, std::span<const float> b);

// The largest value of x[first..last] and its index: the lowest index wins a
// tie and NaN never wins. An empty range (first > last) gives the lowest
// finite float at index 0; a non-empty one must lie inside x.
struct Peak {
   float value;
   int index;
};
Peak argMax(std::span<const float> x, int first, int last);

// x / sum x, by one single-precision reciprocal; the sum is signed.
void normalizeFrame(std::span<const float> in, std::span<float> out);

}  // namespace NV::dsp

#endif
