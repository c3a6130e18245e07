#ifndef NV_RUNNER_LOG_H
#define NV_RUNNER_LOG_H

#include <string>

namespace NV {

class BaseException;

// Writes a message of one or more lines to standard error in one piece, with
// a line end added when it lacks one. The runner's threads (documents, probe
// clients) all write there at once: a message sent in parts could be split by
// another thread's.
void logLines(std::string text);

// Logs what an exception says, after a heading, and deletes it.
void logException(const std::string &heading, BaseException *e);

}  // namespace NV

#endif
