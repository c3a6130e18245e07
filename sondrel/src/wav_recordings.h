#ifndef NV_WAV_RECORDINGS_H
#define NV_WAV_RECORDINGS_H

// The per-source WAV recorders without their threads and locks: the tables
// of what each source has recorded (WavRecordings, on the document's thread
// under the recorder's lock) and the files they go to (WavFiles, on the
// writer thread only). A recording long enough to keep goes to its file as
// it grows, and the file's header counts what it holds after every piece,
// so that a run cut short leaves every recording readable.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Map.h"
#include "Vector.h"

namespace NV {

// Frames of one source's recording not written yet, in arrival order: the
// separation node's own vectors, shared, not copied.
struct RecordingPiece {
   int id = 0;
   std::vector<ObjectRef> frames;
   // The recording's first piece: its file is made anew.
   bool first = false;
   // The recording is finished: its file is closed.
   bool last = false;
};

class WavRecordings {
 public:
   // A source absent for more than this many frames is finished; a
   // recording of no more frames than this is dropped unwritten, so its
   // file is only begun once it holds more.
   static constexpr int staleFrames = 30;

   // Appends each source's audio of frame count and ages the others;
   // answers whether the writer has new pieces to take.
   bool record(const Map<int, ObjectRef> &sources, int count);
   // Every piece waiting for the writer, by increasing id; finished
   // recordings leave the tables. A source that comes back before its
   // finished recording is taken goes on in the same file.
   std::vector<RecordingPiece> takeWork();
   // At the end of a run: the last piece of every recording long enough to
   // keep; the tables are left empty.
   std::vector<RecordingPiece> takeRemaining();

 private:
   struct Source {
      std::vector<ObjectRef> unwritten;
      std::size_t frames = 0;
      int lastSeen = 0;
      bool begun = false;
      bool finished = false;
   };
   std::map<int, Source> sources;

   static bool kept(const Source &s) { return s.frames > static_cast<std::size_t>(staleFrames); }
   static RecordingPiece pieceOf(int id, Source &s, bool last);
};

// The files of the recordings, each source's file named base, the id and
// ".wav". Failures are reported on standard error, never thrown: this runs
// on a writer thread. A recording not kept whole counts as a lost output.
class WavFiles {
 public:
   // label names the recorder in messages; verbose adds a line when a file
   // is begun and one with its size when it is finished.
   WavFiles(std::string base, std::string label, bool verbose);
   ~WavFiles();
   WavFiles(const WavFiles &) = delete;
   WavFiles &operator=(const WavFiles &) = delete;

   void write(const RecordingPiece &piece);

 private:
   struct File {
      std::string name;
      int fd = -1;
      std::uint64_t dataBytes = 0;
      std::size_t frames = 0;
      bool lost = false;
   };

   void begin(int id, File &file);
   void append(int id, File &file, const std::string &bytes);
   // headerSound: the header at the file's start still counts dataBytes.
   void fail(int id, File &file, bool headerSound);
   void lose(File &file);

   const std::string base;
   const std::string label;
   const bool verbose;
   // Each source's decimation phase, carried from one recording to the
   // next so that its next file continues its signal.
   std::map<int, int> phases;
   std::map<int, File> files;
};

}  // namespace NV

#endif
