#include "wav_recordings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>

#include "lost_output.h"
#include "wav_core.h"

namespace NV {

WavRecordings::WavRecordings(std::string _base, std::string _label, bool _verbose)
    : base(std::move(_base)), label(std::move(_label)), verbose(_verbose) {}

int WavRecordings::record(const Map<int, ObjectRef> &sources, int count) {
   for (const auto &[id, audio] : sources) {
      recordings[id].push_back(audio);
      lastSeen[id] = count;
   }
   int finished = 0;
   for (auto it = recordings.begin(); it != recordings.end();) {
      const int id = it->first;
      if (lastSeen[id] + staleFrames >= count) {
         ++it;
      } else if (it->second.size() <= static_cast<std::size_t>(staleFrames)) {
         lastSeen.erase(id);
         it = recordings.erase(it);
      } else {
         if (std::find(pending.begin(), pending.end(), id) == pending.end()) {
            pending.push_back(id);
            finished++;
         }
         ++it;
      }
   }
   return finished;
}

std::optional<Recording> WavRecordings::takePending() {
   if (pending.empty()) return std::nullopt;
   Recording rec{pending.front(), std::move(recordings[pending.front()])};
   pending.pop_front();
   recordings.erase(rec.id);
   lastSeen.erase(rec.id);
   return rec;
}

std::vector<Recording> WavRecordings::takeRemaining() {
   std::vector<Recording> left;
   while (std::optional<Recording> rec = takePending()) left.push_back(std::move(*rec));
   for (auto &[id, frames] : recordings)
      if (frames.size() > static_cast<std::size_t>(staleFrames)) left.push_back({id, std::move(frames)});
   recordings.clear();
   lastSeen.clear();
   return left;
}

void WavRecordings::write(const Recording &rec) {
   const std::string name = wav::fileName(base, rec.id);
   try {
      if (writeFile(rec, name)) return;
   } catch (BaseException *e) {
      std::ostringstream why;
      e->print(why);
      delete e;
      std::string text = why.str();
      while (!text.empty() && text.back() == '\n') text.pop_back();
      std::cerr << label << " : the recording of source " << rec.id << " is lost: " << text << std::endl;
   } catch (const std::exception &e) {
      std::cerr << label << " : the recording of source " << rec.id << " is lost: " << e.what() << std::endl;
   } catch (...) {
      std::cerr << label << " : the recording of source " << rec.id << " is lost to an unknown error" << std::endl;
   }
   countLostOutput();
}

bool WavRecordings::writeFile(const Recording &rec, const std::string &name) {
   if (verbose) std::cerr << "writeWav : filename =  " << name << std::endl;
   std::vector<std::span<const float>> frames;
   std::uint64_t total = 0;
   for (std::size_t k = 0; k < rec.frames.size(); ++k) {
      if (const auto *v = dynamic_cast<const Vector<float> *>(rec.frames[k].get())) {
         frames.emplace_back(v->data(), v->size());
         total += v->size();
      } else {
         std::cerr << label << " : frame " << k << " of source " << rec.id << " is not a Vector<float>; " << name
                   << " leaves it out" << std::endl;
      }
   }
   const bool whole = frames.size() == rec.frames.size();
   int &phase = phases[rec.id];
   const std::uint64_t dataBytes = 2 * wav::decimatedCount(total, phase);
   const std::array<char, wav::headerSize> header = wav::header(dataBytes);

   std::ofstream file(name, std::ios::binary | std::ios::trunc);
   const bool opened = file.is_open();
   if (!opened)
      std::cerr << label << " : cannot open " << name << " for writing (" << std::strerror(errno)
                << "); the recording of source " << rec.id << " is lost" << std::endl;
   if (verbose) std::cerr << "writeWavHeader : datasize =  " << dataBytes << std::endl;
   file.write(header.data(), header.size());
   // The phase moves on even when the file is lost, so that the source's
   // next file continues its signal.
   std::string bytes;
   for (std::span<const float> frame : frames) {
      bytes.clear();
      wav::appendDecimated(frame, phase, bytes);
      file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
   }
   file.close();
   // Its header would claim samples the file does not hold.
   if (opened && file.fail()) {
      std::remove(name.c_str());
      std::cerr << label << " : writing " << name << " failed; the incomplete file is removed and the recording of source "
                << rec.id << " is lost" << std::endl;
      return false;
   }
   return opened && whole;
}

}  // namespace NV
