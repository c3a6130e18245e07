#include "dsp_fft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "dsp_check.h"
#include "dsp_split.h"
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace NV {

_FFTWrap FFTWrap;

namespace {

// Bins accumulated side by side. A table row holds, for one sample j, the
// cosines of a block's bins and then their sines, so a frame streams the
// table once from front to back.
constexpr int kBlock = 32;
constexpr int kRow = 2 * kBlock;

// Tables above this size are not kept: their rows are made while summing.
constexpr std::size_t kMaxTableBytes = std::size_t(40) << 20;
constexpr std::size_t kCacheBytes = std::size_t(64) << 20;
constexpr int kRowsPerChunk = 1024;

// The rows of one length and the smallest nonzero magnitude among them,
// which bounds how fine the terms of a frame can be.
struct TableData {
   std::vector<double> rows;
   double leastNonzero = 1.0;
};
using Table = std::shared_ptr<const TableData>;

struct Geometry {
   int n;
   int bins;  // k = 1 .. bins, that is (n+1)/2 - 1
   int blocks;
   float step;

   explicit Geometry(int length)
       : n(length),
         bins((length + 1) / 2 - 1),
         blocks((bins + kBlock - 1) / kBlock),
         step(static_cast<float>(2.0 * std::numbers::pi / length)) {}

   std::size_t tableDoubles() const { return std::size_t(blocks) * std::size_t(n) * kRow; }
};

// Rows j0 .. j0+count-1 of block b. Lanes past the last bin hold zeros.
void fillRows(const Geometry &g, int block, int j0, int count, double *rows) {
   const int k0 = 1 + block * kBlock;
   for (int r = 0; r < count; ++r, rows += kRow) {
      const float jStep = static_cast<float>(j0 + r) * g.step;
      for (int i = 0; i < kBlock; ++i) {
         const int k = k0 + i;
         if (k > g.bins) {
            rows[i] = rows[kBlock + i] = 0.0;
            continue;
         }
         const double theta = static_cast<float>(k) * jStep;
         rows[i] = std::cos(theta);
         rows[kBlock + i] = std::sin(theta);
      }
   }
}

Table buildTable(const Geometry &g) {
   auto table = std::make_shared<TableData>();
   table->rows.resize(g.tableDoubles());
   for (int b = 0; b < g.blocks; ++b)
      fillRows(g, b, 0, g.n, table->rows.data() + std::size_t(b) * g.n * kRow);
   for (double c : table->rows)
      if (c != 0.0) table->leastNonzero = std::min(table->leastNonzero, std::abs(c));
   return table;
}

// Least recently used tables by length, within a byte budget.
class TableCache {
   using Entry = std::pair<int, Table>;
   std::mutex mutex;
   std::list<Entry> recent;  // most recent first
   std::unordered_map<int, std::list<Entry>::iterator> byLength;
   std::size_t bytes = 0;

   Table findLocked(int n) {
      auto it = byLength.find(n);
      if (it == byLength.end()) return nullptr;
      recent.splice(recent.begin(), recent, it->second);
      return it->second->second;
   }

 public:
   Table get(const Geometry &g) {
      {
         std::lock_guard<std::mutex> hold(mutex);
         if (Table t = findLocked(g.n)) return t;
      }
      Table built = buildTable(g);  // outside the lock: other lengths go on meanwhile
      std::lock_guard<std::mutex> hold(mutex);
      if (Table t = findLocked(g.n)) return t;
      recent.emplace_front(g.n, built);
      byLength[g.n] = recent.begin();
      bytes += built->rows.size() * sizeof(double);
      while (bytes > kCacheBytes && recent.size() > 1) {
         bytes -= recent.back().second->rows.size() * sizeof(double);
         byLength.erase(recent.back().first);
         recent.pop_back();
      }
      return built;
   }
};

TableCache &tableCache() {
   static TableCache cache;
   return cache;
}

// The cosine and sine rows of one length: from the cache, or made chunk by
// chunk for lengths whose table would be too large to keep.
class Twiddles {
   Geometry g;
   Table table;
   std::vector<double> scratch;

 public:
   explicit Twiddles(int n) : g(n) {
      if (g.blocks > 0 && g.tableDoubles() <= kMaxTableBytes / sizeof(double))
         table = tableCache().get(g);
   }
   const Geometry &geometry() const { return g; }
   int rowsPerChunk() const { return table ? g.n : kRowsPerChunk; }

   const double *rows(int block, int j0, int count) {
      if (table) return table->rows.data() + (std::size_t(block) * g.n + j0) * kRow;
      scratch.resize(std::size_t(count) * kRow);
      fillRows(g, block, j0, count, scratch.data());
      return scratch.data();
   }

   // Whether every rounded sum of the frame x is provably zero or a normal
   // float, so that rounding in double arithmetic equals the conversion.
   // Every product x[j]*c and every sum, rounded to double or to float, is a
   // multiple of q = 2^(ex-23) * 2^(ec-52), where 2^ex and 2^ec are the
   // binades of the smallest nonzero |x[j]| and table value: each is a whole
   // number of its own last place, and rounding a multiple of q to a grid of
   // powers of two keeps it a multiple of q. So a nonzero sum is at least q,
   // and q >= 2^-126 keeps it off float's subnormals. Above, with |c| <= 1,
   // |x[j]| <= 2^64 and n in the thousands where a table is kept, each step
   // grows a sum by at most |x[j]| and a factor 1 + 2^-23, so the sums stay
   // below 2^64 * n * e^2, far from FLT_MAX. A NaN or infinity fails the
   // bound. Frames outside these limits take the converting path.
   bool sumsStayNormal(const float *x) const {
      if (!table) return false;
      constexpr float kNone = std::numeric_limits<float>::infinity();
      bool bounded = true;
      float least = kNone;
      for (int j = 0; j < g.n; ++j) {
         const float a = std::abs(x[j]);
         bounded &= a <= 0x1p64f;
         least = std::min(least, a != 0.0f ? a : kNone);
      }
      if (!bounded) return false;
      return least == kNone || std::ilogb(least) + std::ilogb(table->leastNonzero) >= 23 + 52 - 126;
   }
};

// The inner loop of rfft: kBlock independent bins, each rounded to float
// after every term, over count samples. Written with vector types so the
// bins go side by side; the rounding goes through float and back.
using Doubles = double __attribute__((vector_size(32)));
using Floats = float __attribute__((vector_size(16)));
constexpr int kLanes = sizeof(Doubles) / sizeof(double);
constexpr int kVectors = kBlock / kLanes;

void accumulatePlain(const double *rows, const float *x, int count, double *re, double *im) {
   Doubles r[kVectors], s[kVectors];
   std::memcpy(r, re, sizeof r);
   std::memcpy(s, im, sizeof s);
   for (int j = 0; j < count; ++j, rows += kRow) {
      const double xj = x[j];
      for (int v = 0; v < kVectors; ++v) {
         Doubles c, d;
         std::memcpy(&c, rows + v * kLanes, sizeof c);
         std::memcpy(&d, rows + kBlock + v * kLanes, sizeof d);
         r[v] = __builtin_convertvector(__builtin_convertvector(r[v] + xj * c, Floats), Doubles);
         s[v] = __builtin_convertvector(__builtin_convertvector(s[v] - xj * d, Floats), Doubles);
      }
   }
   std::memcpy(re, r, sizeof r);
   std::memcpy(im, s, sizeof s);
}

#if defined(__x86_64__)
// Four sums rounded to float and back. The compiler widens four floats to
// four doubles in two halves through memory; one instruction each way
// nearly halves the time of the loop.
[[gnu::target("avx2,fma")]] inline __m256d convertRound(__m256d a) {
   return _mm256_cvtps_pd(_mm256_cvtpd_ps(a));
}

// Rounding by splitting (dsp_split.h) instead: the machine has one pipe for
// conversions but two for additions and two for multiplications. The second
// form takes a - g through the multiply-add unit (a*1 - g rounds once, as
// a - g does), so that a pair of them loads both kinds of pipe evenly.
[[gnu::target("avx2,fma")]] inline __m256d splitRound(__m256d a) {
   dsp::roundToFloat(a);
   return a;
}
[[gnu::target("avx2,fma")]] inline __m256d splitRoundFma(__m256d a) {
   const __m256d g = _mm256_mul_pd(a, _mm256_set1_pd(0x1p29 + 1));
   return _mm256_add_pd(g, _mm256_fmsub_pd(a, _mm256_set1_pd(1.0), g));
}

// The same operations in the same order, with the rounding of the real and
// of the imaginary sums given.
template <__m256d (*RoundRe)(__m256d), __m256d (*RoundIm)(__m256d)>
[[gnu::target("avx2,fma")]] void accumulateAvx2(const double *rows, const float *x, int count, double *re,
                                                double *im) {
   __m256d r[kVectors], s[kVectors];
   for (int v = 0; v < kVectors; ++v) {
      r[v] = _mm256_loadu_pd(re + v * kLanes);
      s[v] = _mm256_loadu_pd(im + v * kLanes);
   }
   for (int j = 0; j < count; ++j, rows += kRow) {
      const __m256d xj = _mm256_set1_pd(x[j]);
      for (int v = 0; v < kVectors; ++v) {
         const __m256d c = _mm256_loadu_pd(rows + v * kLanes);
         const __m256d d = _mm256_loadu_pd(rows + kBlock + v * kLanes);
         r[v] = RoundRe(_mm256_add_pd(r[v], _mm256_mul_pd(xj, c)));
         s[v] = RoundIm(_mm256_sub_pd(s[v], _mm256_mul_pd(xj, d)));
      }
   }
   for (int v = 0; v < kVectors; ++v) {
      _mm256_storeu_pd(re + v * kLanes, r[v]);
      _mm256_storeu_pd(im + v * kLanes, s[v]);
   }
}
#endif

using Accumulate = void (*)(const double *, const float *, int, double *, double *);

// Rounding by conversion suits every frame; by splitting, only frames whose
// sums stay normal. The vector loops need AVX2 and FMA.
Accumulate accumulate(bool sumsStayNormal) {
   struct Picked {
      Accumulate converting = accumulatePlain, splitting = nullptr;
   };
   static const Picked picked = [] {
      Picked p;
#if defined(__x86_64__)
      __builtin_cpu_init();
      if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
         p.converting = accumulateAvx2<convertRound, convertRound>;
         p.splitting = accumulateAvx2<splitRound, splitRoundFma>;
      }
#endif
      return p;
   }();
   return sumsStayNormal && picked.splitting ? picked.splitting : picked.converting;
}

void checkBuffers(const float *input, const float *output, int n) {
   dsp::require(n >= 0, "real DFT of a negative length");
   if (n == 0) return;
   dsp::require(input != nullptr && output != nullptr, "real DFT on a null buffer");
   std::less<const float *> before;
   dsp::require(!before(output, input + n) || !before(input, output + n),
                "real DFT with overlapping input and output");
}

}  // namespace

void _FFTWrap::rfft(const float *x, float *h, int n) const {
   checkBuffers(x, h, n);
   if (n == 0) return;
   Twiddles tw(n);
   const Geometry &g = tw.geometry();
   const Accumulate add = accumulate(tw.sumsStayNormal(x));
   for (int b = 0; b < g.blocks; ++b) {
      double re[kBlock] = {}, im[kBlock] = {};
      for (int j0 = 0, count = 0; j0 < n; j0 += count) {
         count = std::min(tw.rowsPerChunk(), n - j0);
         add(tw.rows(b, j0, count), x + j0, count, re, im);
      }
      const int k0 = 1 + b * kBlock;
      for (int i = 0; i < kBlock && k0 + i <= g.bins; ++i) {
         h[k0 + i] = static_cast<float>(re[i]);
         h[n - k0 - i] = static_cast<float>(im[i]);
      }
   }
   float sum = 0.0f;
   for (int j = 0; j < n; ++j) sum += x[j];
   h[0] = sum;
   if (n % 2 == 0) {
      float alternating = 0.0f;
      for (int j = 0; j < n; ++j)
         alternating = (j % 2 == 0) ? alternating + x[j] : alternating - x[j];
      h[n / 2] = alternating;
   }
}

void _FFTWrap::irfft(const float *h, float *y, int n) const {
   checkBuffers(h, y, n);
   if (n == 0) return;
   Twiddles tw(n);
   const Geometry &g = tw.geometry();
   // Outputs are independent sums: a few are carried side by side.
   constexpr int kOutputs = 8;
   for (int j0 = 0, count = 0; j0 < n; j0 += count) {
      count = std::min(kOutputs, n - j0);
      double t[kOutputs] = {};
      for (int b = 0; b < g.blocks; ++b) {
         const double *rows = tw.rows(b, j0, count);
         const int k0 = 1 + b * kBlock;
         const int width = std::min(kBlock, g.bins - k0 + 1);
         for (int i = 0; i < width; ++i) {
            const double re = h[k0 + i], im = h[n - k0 - i];
            for (int r = 0; r < count; ++r) {
               t[r] = static_cast<float>(t[r] + re * rows[r * kRow + i]);
               t[r] = static_cast<float>(t[r] - im * rows[r * kRow + kBlock + i]);
            }
         }
      }
      for (int r = 0; r < count; ++r) {
         float v = h[0] + 2.0f * static_cast<float>(t[r]);
         if (n % 2 == 0) v = ((j0 + r) % 2 == 0) ? v + h[n / 2] : v - h[n / 2];
         y[j0 + r] = v;
      }
   }
}

namespace dsp {

void powerSpectrum(std::span<const float> h, std::span<float> power) {
   const std::size_t n = h.size();
   require(power.size() == n / 2, "power spectrum: output is not half the spectrum's length");
   if (power.empty()) return;
   power[0] = h[0] * h[0];
   for (std::size_t k = 1; k < n / 2; ++k) power[k] = h[k] * h[k] + h[n - k] * h[n - k];
}

void complexSpectrum(std::span<const float> frame, std::span<std::complex<float>> spectrum) {
   const std::size_t n = frame.size();
   require(spectrum.size() == (n + 1) / 2, "complex spectrum: output is not (n+1)/2 bins");
   if (n == 0) return;
   require(n <= std::size_t(std::numeric_limits<int>::max()), "complex spectrum: frame too long");
   std::vector<float> h(n);
   FFTWrap.rfft(frame.data(), h.data(), static_cast<int>(n));
   spectrum[0] = {h[0], 0.0f};
   for (std::size_t k = 1; k < spectrum.size(); ++k) spectrum[k] = {h[k], h[n - k]};
}

void complexInverse(std::span<const std::complex<float>> spectrum, std::span<float> frame) {
   const std::size_t m = spectrum.size();
   require(frame.size() == 2 * m, "complex inverse: output is not twice the bins");
   if (m == 0) return;
   require(m <= std::size_t(std::numeric_limits<int>::max() / 2),
           "complex inverse: spectrum too long");
   const std::size_t n = 2 * m;
   std::vector<float> h(n);
   h[0] = spectrum[0].real();
   h[m] = 0.0f;
   for (std::size_t k = 1; k < m; ++k) {
      h[k] = spectrum[k].real();
      h[n - k] = spectrum[k].imag();
   }
   FFTWrap.irfft(h.data(), frame.data(), static_cast<int>(n));
}

void conjugate(std::span<const std::complex<float>> in, std::span<std::complex<float>> out) {
   require(out.size() == in.size(), "conjugate: output and input lengths differ");
   for (std::size_t k = 0; k < in.size(); ++k) out[k] = std::conj(in[k]);
}

void fftFlip(std::span<const float> in, std::span<float> out) {
   const std::size_t n = in.size();
   require(out.size() == 2 * n, "spectrum flip: output is not twice the input");
   if (n == 0) return;
   for (std::size_t i = 1; i < n; ++i) out[n - i] = out[n + i] = in[i];
   out[0] = 0.0f;
   out[n] = in[0];
}

}  // namespace dsp
}  // namespace NV
