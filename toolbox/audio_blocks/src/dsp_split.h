#ifndef NV_DSP_SPLIT_H
#define NV_DSP_SPLIT_H

namespace NV::dsp {

// Rounds a to float's 24 significant bits, to nearest with ties to even,
// without leaving double arithmetic (Veltkamp's splitting): g = a*(2^29+1),
// then g + (a - g). For a that is zero or whose magnitude lies in
// [FLT_MIN, FLT_MAX] this is double(float(a)); below, float rounds to its
// coarser subnormal steps, and above, to infinity. Built with
// -ffp-contract=off, so the products and sums are not fused. D is double or
// a vector of doubles; a is rounded in place, so wide vectors are never
// passed by value.
template <class D>
inline void roundToFloat(D &a) {
   const D g = a * (0x1p29 + 1);
   a = g + (a - g);
}

}  // namespace NV::dsp

#endif
