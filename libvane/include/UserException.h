#ifndef NV_USER_EXCEPTION_H
#define NV_USER_EXCEPTION_H

namespace NV {

// Thrown (as a pointer) when the user asks a running document to stop. It is
// deliberately no BaseException, so that no node's handler chains it.
class UserException {};

}  // namespace NV

#endif
