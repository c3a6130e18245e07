/*
 * Maps two device paths to the process's C++ streams; other names give null.
 */
#include "standard_streams.h"

#include <iostream>

namespace NV {

std::ostream *standardStreamNamed(const std::string &fileName) {
   if (fileName == "/dev/stdout") return &std::cout;
   if (fileName == "/dev/stderr") return &std::cerr;
   return nullptr;
}

}  // namespace NV
