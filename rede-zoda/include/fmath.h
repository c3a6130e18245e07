#ifndef NV_FMATH_H
#define NV_FMATH_H

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace NV {

// Tables of the fast logarithm and exponential; the engine owns the storage so
// that every library shares one copy.
extern float logtable2[256];
extern float exptable[1024];

namespace detail {

// Set, with release order, once a table holds its final values.
extern std::atomic<bool> flogTableFilled;
extern std::atomic<bool> fexpTableFilled;
// Fill a table exactly once, whichever thread gets there first.
void fillFlogTable();
void fillFexpTable();

constexpr double ln2 = 0.6931471805599453;

// ln(x) from the exponent and the top eight mantissa bits only. The sign bit is
// not masked: callers pass positive numbers.
inline double tableLog(float x) {
   uint32_t bits = std::bit_cast<uint32_t>(x);
   int exponent = static_cast<int>(bits >> 23);
   return (exponent - 127) * ln2 + logtable2[(bits >> 15) & 0xff];
}

// x without its low 22 mantissa bits: the part that indexes the exp table.
inline float expHead(float x) { return std::bit_cast<float>(std::bit_cast<uint32_t>(x) & 0xffc00000u); }
inline float expEntry(float x) { return exptable[std::bit_cast<uint32_t>(x) >> 22]; }

}  // namespace detail

// After the first fill these cost one load: they sit in every flog and fexp.
inline void build_flog_table() {
   if (!detail::flogTableFilled.load(std::memory_order_acquire)) detail::fillFlogTable();
}
inline void build_fexp_table() {
   if (!detail::fexpTableFilled.load(std::memory_order_acquire)) detail::fillFexpTable();
}

// Fast natural logarithm of a positive, normal, finite x.
inline float flog(float x) {
   build_flog_table();
   float truncated = std::bit_cast<float>(std::bit_cast<uint32_t>(x) & ~0x7fffu);
   float correction = (x - truncated) / x;
   return static_cast<float>(detail::tableLog(x) + correction);
}

// Table-only logarithm of n values, without flog's correction term.
inline void fflogv(const float *in, float *out, int n) {
   build_flog_table();
   for (int i = 0; i < n; i++) out[i] = static_cast<float>(detail::tableLog(in[i]));
}

// Fast exponential: two table factors and a second-order correction.
inline float fexp(float x) {
   build_fexp_table();
   float t = detail::expEntry(x);
   float r1 = x - detail::expHead(x);
   t = t * detail::expEntry(r1);
   float r2 = r1 - detail::expHead(r1);
   float r2t = r2 * t;
   return static_cast<float>(t + r2t * (1.0 + 0.5 * r2));
}

// Normal deviate of mean 0 and standard deviation sigma (polar method). Only
// the first coordinate is used; the second is drawn and dropped.
inline float gauss_rand(float sigma) {
   float x1, w;
   do {
      float u1 = static_cast<float>(std::rand()) / 2147483648.0f;
      float u2 = static_cast<float>(std::rand()) / 2147483648.0f;
      x1 = 2 * u1 - 1;
      float x2 = 2 * u2 - 1;
      w = x1 * x1 + x2 * x2;
   } while (w >= 1 || w == 0);
   return static_cast<float>(x1 * (sigma * std::sqrt(-2 * std::log(static_cast<double>(w)) / w)));
}

}  // namespace NV

#endif
