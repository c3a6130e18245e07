#ifndef NV_DSP_CHECK_H
#define NV_DSP_CHECK_H

#include <source_location>
#include <string>

#include "BaseException.h"

namespace NV::dsp {

// Kernels refuse what would take them outside their buffers: the failure is
// a GeneralException thrown as a heap pointer, like every failure here.
[[noreturn]] inline void refuse(const std::string &message,
                                std::source_location where = std::source_location::current()) {
   throw new GeneralException(message, where.file_name(), static_cast<int>(where.line()));
}

inline void require(bool ok, const char *message,
                    std::source_location where = std::source_location::current()) {
   if (!ok) refuse(message, where);
}

// Frame lengths, filter counts and the like come from node parameters, that
// is from documents: they are bounded before they size any table.
constexpr int kMaxLength = 1 << 24;

inline void requireLength(int n, const char *message,
                          std::source_location where = std::source_location::current()) {
   require(n >= 1 && n <= kMaxLength, message, where);
}

}  // namespace NV::dsp

#endif
