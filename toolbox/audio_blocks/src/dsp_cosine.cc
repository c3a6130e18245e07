/*
 * Computes cosine transforms of real frames: a DCT, its inverse and an MDCT. FastDct and FastIdct
 * reorder samples so that a real FFT of the same length does the work, while TableDct multiplies
 * by a stored matrix and can give a different number of outputs. Constructors check the lengths
 * and build the tables, which later calls only read. FastDct, FastIdct and Mdct also write scratch
 * buffers they own, so one object must not be used by two threads at once. Mdct keeps the previous
 * frame too, so its frames must arrive in stream order.
 */
#include "dsp_cosine.h"

#include <cmath>
#include <numbers>

#include "dsp_check.h"
#include "dsp_fft.h"

namespace NV::dsp {

namespace {

constexpr double pi = std::numbers::pi;

// c[k] = scale cos(pi k / (2N)) and s[k] = scale sin(sign pi k / (2N)), with
// scale = sqrt(2 / scaleLength) and c[0] divided by sqrt(2): the twiddles
// that turn an N-point real DFT into a DCT (sign -1) or back (sign +1).
void cosineTwiddles(int length, int scaleLength, double sign, std::vector<float> &c,
                    std::vector<float> &s) {
   // Rounded to float before use, so the low bits of the twiddles depend on this step.
   const double scale = static_cast<float>(std::sqrt(2.0 / scaleLength));
   c.resize(length);
   s.resize(length);
   for (int k = 0; k < length; ++k) {
      const double angle = (pi * k) / (2.0 * length);
      c[k] = static_cast<float>(scale * std::cos(angle));
      s[k] = static_cast<float>(scale * std::sin(sign * angle));
   }
   // Needs length >= 1, which both callers check first. When scaleLength equals length, c[0] is
   // sqrt(1 / N), the weight that makes the constant term orthonormal.
   c[0] = static_cast<float>(c[0] / std::sqrt(2.0));
}

// Input may be longer than the transform, and the excess is ignored; output must match exactly.
void checkFrame(std::span<const float> x, std::span<float> y, std::size_t in, std::size_t out) {
   require(x.size() >= in, "frame shorter than the transform length");
   require(y.size() == out, "output length differs from the transform's");
}

std::complex<double> times(std::complex<double> a, std::complex<double> b) {
   // Written out: the library product's special-value checks cost more than the FFT.
   return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

}  // namespace

FastDct::FastDct(int length, int scaleLength) {
   requireLength(length, "DCT length out of range");
   requireLength(scaleLength, "DCT scale length out of range");
   cosineTwiddles(length, scaleLength, -1.0, c, s);
   reordered.resize(length);
   spectrum.resize(length);
}

void FastDct::transform(std::span<const float> x, std::span<float> y) {
   const int n = length();
   checkFrame(x, y, n, n);
   // Even samples ascending from the front, odd ones from the back.
   for (int i = 0; 2 * i < n; ++i) reordered[i] = x[2 * i];
   // For n = 5 the order becomes x0 x2 x4 x3 x1.
   for (int i = 0; 2 * i + 1 < n; ++i) reordered[n - 1 - i] = x[2 * i + 1];
   FFTWrap.rfft(reordered.data(), spectrum.data(), n);
   const std::vector<float> &v = spectrum;
   y[0] = v[0] * c[0];
   // The spectrum is read as packed: the real part of bin k at k, its imaginary part at n - k.
   // Bins k and n - k are conjugates, so one pair of values yields two outputs.
   for (int k = 1; k < (n + 1) / 2; ++k) {
      y[k] = c[k] * v[k] - v[n - k] * s[k];
      y[n - k] = c[n - k] * v[k] + v[n - k] * s[n - k];
   }
   // For even n the middle bin is its own conjugate, hence real, and has no partner to combine
   // with.
   if (n % 2 == 0) y[n / 2] = v[n / 2] * c[n / 2];
}

TableDct::TableDct(int length, int outputs) : n(length), m(outputs) {
   requireLength(length, "DCT length out of range");
   requireLength(outputs, "DCT output length out of range");
   // Widened before multiplying: two lengths that each pass the checks above could overflow an int
   // product.
   require(std::size_t(n) * std::size_t(m) <= std::size_t(kMaxLength), "DCT table too large");
   table.resize(std::size_t(n) * m);
   const float scale = static_cast<float>(std::sqrt(2.0 / n));
   const float step = static_cast<float>(pi / n);
   // Row 0 is the constant term: each entry is 1 / sqrt(n), without a cosine.
   std::fill(table.begin(), table.begin() + n, static_cast<float>(0.7071067811865476 * scale));
   for (int k = 1; k < m; ++k) {
      // The angle is rounded to float here and again before the cosine; doing this in double would
      // change the low bits of the table.
      const float a = static_cast<float>(k) * step;
      float *row = table.data() + std::size_t(k) * n;
      for (int j = 0; j < n; ++j) row[j] = std::cos(static_cast<float>(a * (j + 0.5))) * scale;
   }
}

void TableDct::transform(std::span<const float> x, std::span<float> y) const {
   checkFrame(x, y, n, m);
   for (int k = 0; k < m; ++k) {
      const float *row = table.data() + std::size_t(k) * n;
      float sum = 0.0f;
      for (int j = 0; j < n; ++j) sum += x[j] * row[j];
      y[k] = sum;
   }
}

FastIdct::FastIdct(int length) {
   requireLength(length, "IDCT length out of range");
   cosineTwiddles(length, length, 1.0, c, s);
   twisted.resize(length);
   sequence.resize(length);
}

void FastIdct::transform(std::span<const float> x, std::span<float> y) {
   const int n = length();
   checkFrame(x, y, n, n);
   std::vector<float> &t = twisted;
   t[0] = x[0] * c[0];
   for (int k = 1; k < (n + 1) / 2; ++k) {
      // In a real inverse DFT these bins count twice, once through their conjugate, hence the
      // half. Bin 0 and, for even n, bin n / 2 count once and are left whole.
      t[k] = 0.5f * (c[k] * x[k] + x[n - k] * c[n - k]);
      t[n - k] = 0.5f * (s[k] * x[k] - x[n - k] * s[n - k]);
   }
   if (n % 2 == 0) t[n / 2] = x[n / 2] * c[n / 2];
   FFTWrap.irfft(t.data(), sequence.data(), n);
   // Undoes the reordering of FastDct: for n = 5, sequence holds y0 y2 y4 y3 y1.
   for (int i = 0; 2 * i < n; ++i) y[2 * i] = sequence[i];
   for (int i = 0; 2 * i + 1 < n; ++i) y[2 * i + 1] = sequence[n - 1 - i];
}

Mdct::Mdct(int length) : n(length) {
   requireLength(length, "MDCT length out of range");
   // The zeros stand in for a previous frame, so the first call transforms silence followed by the
   // first input.
   history.assign(2 * std::size_t(n), 0.0f);
   work.resize(2 * std::size_t(n));
   result.resize(n);
   win.resize(2 * std::size_t(n));
   for (int j = 0; j < 2 * n; ++j) {
      // The squares of win[j] and win[j + n] sum to 1, the condition for overlapped halves to add
      // up to the signal when the same window is applied again after the inverse.
      const double s = std::sin(pi * (j + 0.5) / (2.0 * n));
      win[j] = std::sin(pi / 2 * (s * s));
   }
   // The fast path folds the 2N points into N/2 complex values and runs a
   // radix-2 FFT over them.
   if (n < 2 || (n & (n - 1)) != 0) return;
   // For other lengths reversed stays empty, which is how process knows to take the direct sum. n
   // = 2 gives h = 1: one entry, no twiddles and no butterflies.
   const int h = n / 2;
   pre.resize(h);
   post.resize(h);
   fold.resize(h);
   for (int p = 0; p < h; ++p) {
      pre[p] = std::polar(1.0, -pi * (4 * p + 1) / (4.0 * n));
      post[p] = std::polar(1.0, -pi * p / n);
   }
   twiddle.resize(h / 2);
   for (int q = 0; q < h / 2; ++q) twiddle[q] = std::polar(1.0, -2.0 * pi * q / h);
   reversed.resize(h);
   int bits = 0;
   while ((1 << bits) < h) ++bits;
   // Mirrors the bits of each index: for h = 8, 3 (011) maps to 6 (110).
   for (int i = 0; i < h; ++i) {
      int r = 0;
      for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
      reversed[i] = r;
   }
}

void Mdct::process(std::span<const float> frame, std::span<float> out) {
   checkFrame(frame, out, n, n);
   // The older frame sits in the first half and the new one in the second. The length check comes
   // first, so a refused frame leaves the history as it was.
   std::copy(frame.begin(), frame.begin() + n, history.begin() + n);
   for (int j = 0; j < 2 * n; ++j) work[j] = history[j] * win[j];
   if (reversed.empty())
      directTransform();
   else
      fastTransform();
   for (int k = 0; k < n; ++k) out[k] = static_cast<float>(result[k]);
   // Moved only after windowing, which still needs the older half; this frame becomes the previous
   // one for the next call.
   std::copy(history.begin() + n, history.end(), history.begin());
}

// Evaluates the definition term by term, so the cost grows with the square of n. The factor 4 /
// points equals the scale in fastTransform, which keeps both paths on one level.
void Mdct::directTransform() {
   const int points = 2 * n;
   for (int k = 0; k < n; ++k) {
      double sum = 0.0;
      for (int j = 0; j < points; ++j)
         sum += work[j] * std::cos((2.0 * pi / points) * (j + 0.5 + points / 4.0) * (k + 0.5));
      result[k] = (4.0 / points) * sum;
   }
}

void Mdct::fastTransform() {
   const int h = n / 2;
   const std::vector<double> &z = work;
   // With z = (a, b, c, d) in quarters, the MDCT is the type-IV DCT of
   // v = (-c reversed - d, a - b reversed).
   auto v = [&](int m) {
      // For n = 4 this gives -z5 - z6, -z4 - z7, z0 - z3, z1 - z2.
      return m < h ? -z[n + h - 1 - m] - z[3 * h + m] : z[m - h] - z[n - 1 - (m - h)];
   };
   // Storing at bit-reversed places lets the butterflies below run in place and finish in natural
   // order.
   for (int p = 0; p < h; ++p) fold[reversed[p]] = times({v(2 * p), v(n - 1 - 2 * p)}, pre[p]);
   for (int len = 2; len <= h; len *= 2) {
      // One table made for size h serves each stage by striding: with h = 8 and len = 4, entries 0
      // and 2 are used.
      const int half = len / 2, stride = h / len;
      for (int i = 0; i < h; i += len)
         for (int q = 0; q < half; ++q) {
            const std::complex<double> u = fold[i + q];
            const std::complex<double> t = times(fold[i + q + half], twiddle[q * stride]);
            fold[i + q] = u + t;
            fold[i + q + half] = u - t;
         }
   }
   const double scale = 4.0 / (2 * n);
   // Real parts fill the even outputs upwards and imaginary parts the odd ones downwards: n = 4
   // writes 0 and 3, then 2 and 1.
   for (int q = 0; q < h; ++q) {
      const std::complex<double> u = times(fold[q], post[q]);
      result[2 * q] = scale * u.real();
      result[n - 1 - 2 * q] = -scale * u.imag();
   }
}

}  // namespace NV::dsp
