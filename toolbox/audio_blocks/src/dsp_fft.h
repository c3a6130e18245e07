#ifndef NV_DSP_FFT_H
#define NV_DSP_FFT_H

#include <complex>
#include <span>

namespace NV {

// The toolbox's real DFT, by direct summation. Spectra of n real points are
// held in half-complex order: h[0] = X[0]; h[k] = Re X[k] and h[n-k] = Im X[k]
// for 0 < k < (n+1)/2; for even n, h[n/2] = X[n/2]. Neither direction is
// normalised: irfft(rfft(x)) is n*x.
//
// The arithmetic is part of the behaviour and is reproduced bit for bit:
// angles float(k)*(float(j)*float(2*pi/n)) in single precision, their cosine
// and sine in double precision, each product and sum in double precision and
// every accumulated value rounded to float at once. irfft forms each output
// y[j] = h[0] + 2*t + (-1)^j*h[n/2] (the last term for even n only), where t
// accumulates, for k = 1, 2, ..., first h[k]*cos and then -h[n-k]*sin with
// the same rounding; the final sums are single precision.
//
// The object holds nothing: the cosine and sine tables of recent lengths are
// kept in a process-wide cache, safe to share between threads.
class _FFTWrap {
 public:
   // Writes the half-complex spectrum of input[0..n) to output[0..n).
   void rfft(const float *input, float *output, int n) const;
   // Writes n times the real sequence whose half-complex spectrum is
   // input[0..n) to output[0..n).
   void irfft(const float *input, float *output, int n) const;
   // Both refuse a negative n and overlapping buffers.
};

extern _FFTWrap FFTWrap;

namespace dsp {

// Power spectrum of an n-point half-complex spectrum: n/2 values,
// y[0] = h[0]^2 and y[k] = h[k]^2 + h[n-k]^2; the Nyquist bin of an even n is
// left out. power.size() must be n/2.
void powerSpectrum(std::span<const float> halfComplex, std::span<float> power);

// The first (n+1)/2 complex bins of the spectrum of a real frame of n values;
// the Nyquist bin of an even n is left out.
void complexSpectrum(std::span<const float> frame, std::span<std::complex<float>> spectrum);

// 2m samples (times 2m) from m complex bins: the imaginary part of bin 0 is
// ignored and the Nyquist bin is taken as 0. frame.size() must be 2m.
void complexInverse(std::span<const std::complex<float>> spectrum, std::span<float> frame);

// Element-wise complex conjugate; out may be the same buffer as in.
void conjugate(std::span<const std::complex<float>> in, std::span<std::complex<float>> out);

// A one-sided spectrum of n values unfolded into a symmetric one of 2n:
// (a, b, c) gives (0, c, b, a, b, c).
void fftFlip(std::span<const float> in, std::span<float> out);

}  // namespace dsp
}  // namespace NV

#endif
