#include "wav_recordings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "forced_end.h"
#include "lost_output.h"
#include "system_reason.h"
#include "wav_core.h"
#include "writer_report.h"

namespace NV {

namespace {

// Writes all of bytes at offset at; false on a failure, errno then holding
// the system's reason (0 when it gave none).
bool writeAt(int fd, std::string_view bytes, off_t at) {
   while (!bytes.empty()) {
      const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) {
         errno = 0;
         return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
      at += n;
   }
   return true;
}

std::string_view headerFor(const std::array<char, wav::headerSize> &header) { return {header.data(), header.size()}; }

}  // namespace

bool WavRecordings::record(const Map<int, ObjectRef> &present, int count) {
   for (const auto &[id, audio] : present) {
      Source &s = sources[id];
      s.unwritten.push_back(audio);
      s.frames++;
      s.lastSeen = count;
      s.finished = false;
   }
   bool work = false;
   for (auto it = sources.begin(); it != sources.end();) {
      Source &s = it->second;
      if (s.lastSeen + staleFrames < count) {
         if (!kept(s)) {
            it = sources.erase(it);
            continue;
         }
         s.finished = true;
      }
      work = work || (kept(s) && (s.finished || !s.unwritten.empty()));
      ++it;
   }
   return work;
}

RecordingPiece WavRecordings::pieceOf(int id, Source &s, bool last) {
   RecordingPiece piece{id, std::move(s.unwritten), !s.begun, last};
   s.unwritten.clear();
   s.begun = true;
   return piece;
}

std::vector<RecordingPiece> WavRecordings::takeWork() {
   std::vector<RecordingPiece> work;
   for (auto it = sources.begin(); it != sources.end();) {
      Source &s = it->second;
      const bool finished = s.finished;
      if (kept(s) && (finished || !s.unwritten.empty())) work.push_back(pieceOf(it->first, s, finished));
      it = finished ? sources.erase(it) : std::next(it);
   }
   return work;
}

std::vector<RecordingPiece> WavRecordings::takeRemaining() {
   std::vector<RecordingPiece> left;
   for (auto &[id, s] : sources)
      if (kept(s)) left.push_back(pieceOf(id, s, true));
   sources.clear();
   return left;
}

WavFiles::WavFiles(std::string _base, std::string _label, bool _verbose)
    : base(std::move(_base)), label(std::move(_label)), verbose(_verbose) {}

WavFiles::~WavFiles() {
   for (const auto &[id, file] : files)
      if (file.fd >= 0) ::close(file.fd);
}

void WavFiles::write(const RecordingPiece &piece) {
   File &file = files[piece.id];
   if (piece.first) begin(piece.id, file);
   // The phase moves on even when the file is lost, so that the source's
   // next file continues its signal.
   int &phase = phases[piece.id];
   std::string bytes;
   for (const ObjectRef &frame : piece.frames) {
      if (const auto *v = dynamic_cast<const Vector<float> *>(frame.get())) {
         wav::appendDecimated(std::span<const float>(v->data(), v->size()), phase, bytes);
      } else {
         reportLine(label + " : frame " + std::to_string(file.frames) + " of source " + std::to_string(piece.id) +
                    " is not a Vector<float>; " + file.name + " leaves it out");
         lose(file);
      }
      file.frames++;
   }
   append(piece.id, file, bytes);
   if (piece.last) {
      if (verbose) reportLine("writeWavHeader : datasize =  " + std::to_string(file.dataBytes));
      if (file.fd >= 0) ::close(file.fd);
      files.erase(piece.id);
   }
}

void WavFiles::begin(int id, File &file) {
   file = File{wav::fileName(base, id)};
   if (verbose) reportLine("writeWav : filename =  " + file.name);
   const ForcedEndHold hold;
   file.fd = ::open(file.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
   if (file.fd < 0) {
      reportLine(label + " : cannot open " + file.name + " for writing (" + std::strerror(errno) +
                 "); the recording of source " + std::to_string(id) + " is lost");
      lose(file);
   } else if (!writeAt(file.fd, headerFor(wav::header(0)), 0)) {
      fail(id, file, false);
   }
}

// The samples go first and the header that counts them after, so the file
// never claims samples it does not hold.
void WavFiles::append(int id, File &file, const std::string &bytes) {
   if (file.fd < 0 || bytes.empty()) return;
   const std::uint64_t total = file.dataBytes + bytes.size();
   if (total > wav::maxDataBytes) {
      reportLine(label + " : the recording of source " + std::to_string(id) + " is too long for a WAV file; " +
                 file.name + " ends after " + std::to_string(file.dataBytes / 2) + " samples");
      ::close(file.fd);
      file.fd = -1;
      lose(file);
      return;
   }
   const ForcedEndHold hold;
   if (!writeAt(file.fd, bytes, static_cast<off_t>(wav::headerSize + file.dataBytes)))
      fail(id, file, true);
   else if (!writeAt(file.fd, headerFor(wav::header(total)), 0))
      fail(id, file, false);
   else
      file.dataBytes = total;
}

// A failed write (a full disk) leaves the file as its last header counted
// it, since all it holds up to there is sound: the samples past that are cut
// off, and a header that the failure may have torn is written again. Only a
// file that cannot be brought back to that goes.
void WavFiles::fail(int id, File &file, bool headerSound) {
   const int error = errno;
   const bool kept = ::ftruncate(file.fd, static_cast<off_t>(wav::headerSize + file.dataBytes)) == 0 &&
                     (headerSound || writeAt(file.fd, headerFor(wav::header(file.dataBytes)), 0));
   ::close(file.fd);
   file.fd = -1;
   if (!kept) std::remove(file.name.c_str());
   const std::string outcome = kept ? "is incomplete: " + file.name + " ends after " +
                                          std::to_string(file.dataBytes / 2) + " samples"
                                    : "is lost: the file is removed";
   reportLine(label + " : writing " + file.name + " failed" + systemReason(error) + "; the recording of source " +
              std::to_string(id) + " " + outcome);
   lose(file);
}

void WavFiles::lose(File &file) {
   if (file.lost) return;
   file.lost = true;
   countLostOutput();
}

}  // namespace NV
