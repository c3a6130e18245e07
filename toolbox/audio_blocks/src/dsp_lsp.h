#ifndef NV_DSP_LSP_H
#define NV_DSP_LSP_H

#include <span>

namespace NV::dsp {

// Line-spectral pairs work in the cosine domain, x = cos(omega), on scratch
// arrays kept on the stack; the order is bounded so that they stay small.
constexpr int kMaxLspOrder = 256;

// sum_{i=0..m} coef[m - i] T_i(x), m = p / 2, T_i the Chebyshev polynomials.
float chebPolyEva(const float *coef, float x, int p);

// The roots, decreasing from near 1, of the sum (even positions) and
// difference (odd positions) polynomials of the predictor a[0..p], found on
// a grid of step delta from 1 to -1 and refined by nb + 1 bisections. Answers
// how many leading positions were found; the others are set to -1 (omega =
// pi) so that the result is always defined and stays in order.
int lpcToLsp(std::span<const float> a, std::span<float> x, int nb, float delta);

// The p + 1 coefficients of the predictor whose pairs in the cosine domain
// are x[0..p-1] (p at least 2; with an odd p the last pair takes no part).
void lspToLpc(std::span<const float> x, std::span<float> a);

}  // namespace NV::dsp

// Moves the pairs lsp[0..len-1] (radians, increasing) apart in one pass so
// that neighbours, and the ends from 0 and pi, keep about margin between
// them. No node calls it; it keeps C linkage for plain callers.
extern "C" void lsp_enforce_margin(float *lsp, int len, float margin);

#endif
