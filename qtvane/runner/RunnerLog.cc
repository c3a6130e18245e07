/*
 * Builds each message completely before taking one process-wide lock, so that a single write puts
 * it out whole.
 */
#include "RunnerLog.h"

#include <iostream>
#include <mutex>
#include <sstream>

#include "BaseException.h"

namespace NV {

void logLines(std::string text) {
   // The empty test comes first because back() needs a character.
   if (text.empty() || text.back() != '\n') text += '\n';
   static std::mutex writing;
   std::lock_guard lock(writing);
   std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
   std::cerr.flush();
}

void logException(const std::string &heading, BaseException *e) {
   std::ostringstream text;
   text << heading;
   e->print(text);
   delete e;
   logLines(text.str());
}

}  // namespace NV
