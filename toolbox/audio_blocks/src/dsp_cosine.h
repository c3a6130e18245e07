#ifndef NV_DSP_COSINE_H
#define NV_DSP_COSINE_H

#include <complex>
#include <span>
#include <vector>

namespace NV::dsp {

// Type-II DCT of N values through the real DFT:
//   y[k] = sqrt(2/S) * a_k * sum_j x[j] cos(pi k (2j+1) / (2N)),
// a_0 = 1/sqrt(2), a_k = 1 otherwise. S is N for the orthonormal transform;
// MFCC passes its frame length instead. Work arrays are kept, so one object
// serves one caller at a time.
class FastDct {
 public:
   explicit FastDct(int length) : FastDct(length, length) {}
   FastDct(int length, int scaleLength);
   int length() const { return static_cast<int>(c.size()); }
   // Reads the first N values of x; y must hold exactly N.
   void transform(std::span<const float> x, std::span<float> y);

 private:
   std::vector<float> c, s, reordered, spectrum;
};

// The orthonormal type-II DCT by a table of single-precision coefficients,
// which can give fewer or more outputs than inputs.
class TableDct {
 public:
   TableDct(int length, int outputs);
   int length() const { return n; }
   int outputs() const { return m; }
   // Reads the first N values of x; y must hold exactly the number of outputs.
   void transform(std::span<const float> x, std::span<float> y) const;

 private:
   int n, m;
   std::vector<float> table;  // row k holds the N coefficients of output k
};

// The inverse of FastDct for the same length (orthonormal type III).
class FastIdct {
 public:
   explicit FastIdct(int length);
   int length() const { return static_cast<int>(c.size()); }
   // Reads the first N values of x; y must hold exactly N.
   void transform(std::span<const float> x, std::span<float> y);

 private:
   std::vector<float> c, s, twisted, sequence;
};

// MDCT of overlapping frame pairs, in double precision: frame t gives the
// transform of frames t-1 and t (N zeros before the first), windowed by
// w[j] = sin(pi/2 sin^2(pi (j+1/2) / (2N))), over n = 2N points:
//   Y[k] = (4/n) sum_j z[j] cos((2 pi/n)(j + 1/2 + n/4)(k + 1/2)), k < N.
// Powers of two take a fast path through an N/2-point complex FFT; other
// lengths sum the definition directly.
class Mdct {
 public:
   explicit Mdct(int length);
   int length() const { return n; }
   const std::vector<double> &window() const { return win; }
   // Reads the first N values of frame and keeps them for the next call;
   // out must hold exactly N.
   void process(std::span<const float> frame, std::span<float> out);

 private:
   void fastTransform();
   void directTransform();

   int n;
   std::vector<float> history;  // previous frame, then the current one
   std::vector<double> work;    // the windowed pair
   std::vector<double> result;
   std::vector<double> win;
   // Fast path: pre- and post-twiddles, FFT twiddles and bit-reversed order.
   std::vector<std::complex<double>> pre, post, twiddle, fold;
   std::vector<int> reversed;
};

}  // namespace NV::dsp

#endif
