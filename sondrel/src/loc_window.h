#ifndef NV_LOC_WINDOW_H
#define NV_LOC_WINDOW_H

namespace NV {

// The analysis window of the localisers and of separation: it rises from 0 to
// about 1/sqrt(2) over the first quarter and to 1 at the middle, and its
// halves are power complementary (w[i]^2 + w[i + n/2]^2 = 1 for n a multiple
// of four), so frames overlapping by half keep the signal's power. Writes
// w[0..n); nothing for n <= 0.
void conj_window(float *w, int n);

}  // namespace NV

#endif
