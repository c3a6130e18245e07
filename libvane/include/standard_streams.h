#ifndef NV_STANDARD_STREAMS_H
#define NV_STANDARD_STREAMS_H

#include <ostream>
#include <string>

namespace NV {

// The process's own std::cout for "/dev/stdout" and std::cerr for
// "/dev/stderr"; null for any other name. Opening those names anew would give
// an output of its own: on a redirected file a second offset (and, with
// truncation, an emptied file) that overwrites what the runner prints.
// Writers that take a file name write to these instead, one whole line or
// frame per call and flushed, so that what they write keeps its place among
// the runner's lines.
std::ostream *standardStreamNamed(const std::string &fileName);

}  // namespace NV

#endif
