#ifndef NV_WRITER_REPORT_H
#define NV_WRITER_REPORT_H

#include <iostream>
#include <string>

namespace NV {

// A writer thread's message on standard error, its line in one piece: the
// document's thread prints there too, and would split a line sent in parts.
inline void reportLine(const std::string &line) { std::cerr << line + "\n" << std::flush; }

}  // namespace NV

#endif
