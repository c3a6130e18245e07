#ifndef NV_DIAG_SCORING_H
#define NV_DIAG_SCORING_H

#include <source_location>

#include "DiagGMM.h"
#include "Node.h"
#include "Vector.h"
#include "node_refusal.h"

namespace NV {

// The score of frame under gmm; node refuses a frame that is not of the
// mixture's dimension.
inline float checkedScore(Node &node, const DiagGMM &gmm, const Vector<float> &frame,
                          std::source_location where = std::source_location::current()) {
   if (static_cast<int>(frame.size()) != gmm.getDim())
      refuseFor(node, "Dimension mismatch", where);
   return gmm.score(frame.data());
}

}  // namespace NV

#endif
