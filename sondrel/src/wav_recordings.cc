#include "wav_recordings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <span>
#include <string_view>

#include "forced_end.h"
#include "lost_output.h"
#include "wav_core.h"

namespace NV {

namespace {

// Writes all of bytes at offset at; false on a failure.
bool writeAt(int fd, std::string_view bytes, off_t at) {
   while (!bytes.empty()) {
      const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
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
         std::cerr << label << " : frame " << file.frames << " of source " << piece.id
                   << " is not a Vector<float>; " << file.name << " leaves it out" << std::endl;
         lose(file);
      }
      file.frames++;
   }
   append(piece.id, file, bytes);
   if (piece.last) {
      if (verbose) std::cerr << "writeWavHeader : datasize =  " << file.dataBytes << std::endl;
      if (file.fd >= 0) ::close(file.fd);
      files.erase(piece.id);
   }
}

void WavFiles::begin(int id, File &file) {
   file = File{wav::fileName(base, id)};
   if (verbose) std::cerr << "writeWav : filename =  " << file.name << std::endl;
   const ForcedEndHold hold;
   file.fd = ::open(file.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
   if (file.fd < 0) {
      std::cerr << label << " : cannot open " << file.name << " for writing (" << std::strerror(errno)
                << "); the recording of source " << id << " is lost" << std::endl;
      lose(file);
   } else if (!writeAt(file.fd, headerFor(wav::header(0)), 0)) {
      fail(id, file);
   }
}

// The samples go first and the header that counts them after, so the file
// never claims samples it does not hold.
void WavFiles::append(int id, File &file, const std::string &bytes) {
   if (file.fd < 0 || bytes.empty()) return;
   const std::uint64_t total = file.dataBytes + bytes.size();
   if (total > wav::maxDataBytes) {
      std::cerr << label << " : the recording of source " << id << " is too long for a WAV file; " << file.name
                << " ends after " << file.dataBytes / 2 << " samples" << std::endl;
      ::close(file.fd);
      file.fd = -1;
      lose(file);
      return;
   }
   const ForcedEndHold hold;
   if (writeAt(file.fd, bytes, static_cast<off_t>(wav::headerSize + file.dataBytes)) &&
       writeAt(file.fd, headerFor(wav::header(total)), 0))
      file.dataBytes = total;
   else
      fail(id, file);
}

// A file that could not take its samples is incomplete: it goes.
void WavFiles::fail(int id, File &file) {
   ::close(file.fd);
   file.fd = -1;
   std::remove(file.name.c_str());
   std::cerr << label << " : writing " << file.name << " failed; the incomplete file is removed and the recording of source "
             << id << " is lost" << std::endl;
   lose(file);
}

void WavFiles::lose(File &file) {
   if (file.lost) return;
   file.lost = true;
   countLostOutput();
}

}  // namespace NV
