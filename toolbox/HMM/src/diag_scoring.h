#ifndef NV_DIAG_SCORING_H
#define NV_DIAG_SCORING_H

#include "DiagGMM.h"
#include "Node.h"
#include "Vector.h"

namespace NV {

// The score of frame under gmm; node refuses a frame that is not of the
// mixture's dimension.
inline float checkedScore(Node &node, const DiagGMM &gmm, const Vector<float> &frame) {
   if (static_cast<int>(frame.size()) != gmm.getDim())
      throw new NodeException(&node, "Dimension mismatch", __FILE__, __LINE__);
   return gmm.score(frame.data());
}

}  // namespace NV

#endif
