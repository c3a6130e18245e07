#ifndef NV_SYSTEM_REASON_H
#define NV_SYSTEM_REASON_H

#include <cerrno>
#include <cstring>
#include <string>

namespace NV {

// The system's reason for a failure, as ": No space left on device", to end
// a message that names the file; nothing when error is 0, as after a stream
// failure that no system call explains. Callers that clear errno before the
// attempt thus never give a stale reason.
inline std::string systemReason(int error = errno) {
   return error ? std::string(": ") + std::strerror(error) : std::string();
}

}  // namespace NV

#endif
