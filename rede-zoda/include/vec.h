#ifndef NV_VEC_H
#define NV_VEC_H

#include <cmath>

// Marks a kernel compiled again for AVX2 and AVX-512 machines, the version
// picked when the program loads. Such kernels do each float operation of the
// plain version, one per lane, in the same order (no contraction or
// reassociation), so every version gives the same bits. Clang leaves the
// inline functions such clones call unemitted, so its builds (the fuzz
// targets) take the plain version only.
#if defined(__x86_64__) && !defined(__clang__)
#define NV_WIDE_VERSIONS [[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]]
#else
#define NV_WIDE_VERSIONS
#endif

namespace NV {

// Inner-loop kit on raw float arrays. Every function walks blocks of four
// while four remain, then single elements. Reductions keep one partial sum
// per position in a block (the leftovers go to the first) and end with
// (s0 + s1) + (s2 + s3): the order is fixed, so results are reproducible to
// the bit, and the four sums do not wait on each other.

// f(i) for every i in ascending order, in blocks of four then one by one.
template <class F>
inline void vec_each(int n, F f) {
   int i = 0;
   for (; i + 4 <= n; i += 4) {
      f(i);
      f(i + 1);
      f(i + 2);
      f(i + 3);
   }
   for (; i < n; i++) f(i);
}

template <class T>
inline void vec_copy(const T *in, T *out, int n) {
   vec_each(n, [&](int i) { out[i] = in[i]; });
}

// The sum of term(i) over i < n, in the fixed order above.
template <class T, class F>
inline T vec_reduce(int n, F term) {
   T s0 = 0, s1 = 0, s2 = 0, s3 = 0;
   int i = 0;
   for (; i + 4 <= n; i += 4) {
      s0 += term(i);
      s1 += term(i + 1);
      s2 += term(i + 2);
      s3 += term(i + 3);
   }
   for (; i < n; i++) s0 += term(i);
   return (s0 + s1) + (s2 + s3);
}

template <class T>
inline void vec_add_scal(T a, const T *in, T *out, int n) {
   vec_each(n, [&](int i) { out[i] = in[i] + a; });
}

template <class T>
inline void vec_mul_scal(T a, const T *in, T *out, int n) {
   vec_each(n, [&](int i) { out[i] = in[i] * a; });
}

template <class T>
inline void vec_mul_and_add(T a, const T *in, T *out, int n) {
   vec_each(n, [&](int i) { out[i] = in[i] * a + out[i]; });
}

template <class T>
inline void vec_sqrt(const T *in, T *out, int n) {
   vec_each(n, [&](int i) { out[i] = std::sqrt(in[i]); });
}

inline float vec_inner_prod_float(const float *x, const float *y, int n) {
   return vec_reduce<float>(n, [&](int i) { return x[i] * y[i]; });
}

template <class T>
inline T vec_inner_prod(const T *x, const T *y, int n) {
   return vec_inner_prod_float(x, y, n);
}

template <class T>
inline T vec_dist2(const T *x, const T *y, int n) {
   return vec_reduce<T>(n, [&](int i) {
      T d = x[i] - y[i];
      return d * d;
   });
}

template <class T>
inline T vec_norm2(const T *x, int n) {
   return vec_reduce<T>(n, [&](int i) { return x[i] * x[i]; });
}

// Squared distance weighted by a diagonal of inverse variances w.
template <class T>
inline T vec_mahalanobis2(const T *x, const T *y, const T *w, int n) {
   return vec_reduce<T>(n, [&](int i) {
      T d = x[i] - y[i];
      return (w[i] * d) * d;
   });
}

template <class T>
inline T sqr(T x) {
   return x * x;
}

inline int min(int a, int b) { return a < b ? a : b; }
inline float min(float a, float b) { return a < b ? a : b; }
inline int max(int a, int b) { return b < a ? a : b; }
inline float max(float a, float b) { return a > b ? a : b; }

}  // namespace NV

#endif
