#ifndef NV_HMM_PART_SIZES_H
#define NV_HMM_PART_SIZES_H

#include "DiagGMM.h"

namespace NV {

// Longest frame the models take, the packed mixture's: a dimension read from
// text is checked against it before anything is sized by it. A part may omit
// its data, so a few bytes of text claim this many values: the bound keeps a
// short list of such parts from taking gigabytes.
constexpr long long maxDimension = DiagGMM::maxDim;

}  // namespace NV

#endif
