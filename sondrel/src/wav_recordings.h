#ifndef NV_WAV_RECORDINGS_H
#define NV_WAV_RECORDINGS_H

#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Map.h"
#include "Vector.h"

namespace NV {

// One source's frames of separated audio, in arrival order: the separation
// node's own vectors, shared, not copied.
struct Recording {
   int id = 0;
   std::vector<ObjectRef> frames;
};

// The bookkeeping and file output of the per-source WAV recorders, without
// their threads and locks. record() and takePending() are called under the
// recorder's table lock; write() only ever on one thread at a time, since it
// carries each source's decimation phase from one file to the next.
class WavRecordings {
 public:
   // A source absent for more than this many frames is finished; a finished
   // recording of no more frames than this is dropped unwritten.
   static constexpr int staleFrames = 30;

   // label names the recorder in messages; verbose adds a line per file and
   // per header on standard error.
   WavRecordings(std::string base, std::string label, bool verbose);

   // Appends each source's audio of frame count and ages the others; answers
   // how many recordings became pending.
   int record(const Map<int, ObjectRef> &sources, int count);
   // The oldest pending recording, taken out of the tables.
   std::optional<Recording> takePending();
   // At the end of a run: what is pending, then what is still being recorded
   // and long enough to keep (increasing id); the tables are left empty.
   std::vector<Recording> takeRemaining();
   // Writes rec to its file. Failures are reported on standard error, never
   // thrown: this runs on a writer thread. A recording not written whole
   // counts as a lost output.
   void write(const Recording &rec);

 private:
   // False when the file lacks some of rec's audio.
   bool writeFile(const Recording &rec, const std::string &name);

   const std::string base;
   const std::string label;
   const bool verbose;
   std::map<int, int> phases;
   std::map<int, std::vector<ObjectRef>> recordings;
   std::map<int, int> lastSeen;
   std::list<int> pending;
};

}  // namespace NV

#endif
