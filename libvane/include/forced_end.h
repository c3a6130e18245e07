#ifndef NV_FORCED_END_H
#define NV_FORCED_END_H

// A runner that cannot stop a document ends the process without its
// cleanup. Writers whose files must stay readable (samples and the header
// that counts them) hold that end off while they bring a file from one
// readable state to the next, so that it never falls between the two.

#include <chrono>

namespace NV {

class ForcedEndHold {
 public:
   // Waits for good once the forced end has begun.
   ForcedEndHold();
   ~ForcedEndHold();
   ForcedEndHold(const ForcedEndHold &) = delete;
   ForcedEndHold &operator=(const ForcedEndHold &) = delete;
};

// For the forced end: keeps new holds from starting and waits up to wait
// for those under way; false when one was still under way.
bool beginForcedEnd(std::chrono::milliseconds wait);

}  // namespace NV

#endif
