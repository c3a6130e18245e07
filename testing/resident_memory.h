#ifndef NV_TEST_RESIDENT_MEMORY_H
#define NV_TEST_RESIDENT_MEMORY_H

// This process's resident memory, for tests that refuse gross growth.

#include <fstream>
#include <string>

namespace NV::test {

inline long residentKiB() {
   std::ifstream status("/proc/self/status");
   for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
   return 0;
}

// AddressSanitizer keeps freed memory in quarantine, so there resident
// memory says nothing of what a test keeps.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool residentMemoryTellsGrowth = false;
#else
inline constexpr bool residentMemoryTellsGrowth = true;
#endif

}  // namespace NV::test

#endif
