#ifndef NV_USER_EXCEPTION_H
#define NV_USER_EXCEPTION_H

#include <atomic>

namespace NV {

// Thrown (as a pointer) when the user asks a running document to stop. It is
// deliberately no BaseException, so that no node's handler chains it.
class UserException {};

// Set from any thread to stop every running network of the process: each
// iterator throws a UserException before its next frame, so a run ends between
// frames and its nodes are cleaned up as after a normal end.
std::atomic<bool> &userStopRequest();

}  // namespace NV

#endif
