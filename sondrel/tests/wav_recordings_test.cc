#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lost_output.h"
#include "nvtest.h"
#include "pcm16.h"
#include "python_reference.h"
#include "wav_core.h"
#include "wav_recordings.h"

namespace NV {
namespace {

// A frame of n samples counting up from first, on a scale that converts
// each to its own value k (3x = k + 0.25 floors to k).
ObjectRef countingFrame(int first, int n) {
   Vector<float> *v = Vector<float>::alloc(static_cast<std::size_t>(n));
   for (int k = 0; k < n; ++k) (*v)[static_cast<std::size_t>(k)] = (static_cast<float>(first + k) + 0.25f) / 3.0f;
   return ObjectRef(v);
}

// The frame map of one frame: each id with its own frame.
Map<int, ObjectRef> sourcesFrame(const std::vector<std::pair<int, ObjectRef>> &entries) {
   Map<int, ObjectRef> m;
   for (const auto &[id, frame] : entries) m[id] = frame;
   return m;
}

// The samples of a written WAV file, after its 44-byte header.
std::vector<int> wavSamples(const std::string &path) {
   return test::pcm16Samples(test::fileContents(path), wav::headerSize);
}

std::vector<int> everyThird(int from, int to) {
   std::vector<int> out;
   for (int k = from; k < to; k += 3) out.push_back(k);
   return out;
}

// The size a header at the start of bytes gives at offset at.
std::uint32_t headerField(const std::string &bytes, std::size_t at) {
   std::uint32_t v = 0;
   for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
   return v;
}

// Whether the file at path is a WAV file whose header counts exactly the
// sample bytes it holds.
void expectConsistent(const std::string &path) {
   const std::string bytes = test::fileContents(path);
   ASSERT_GE(bytes.size(), wav::headerSize) << path;
   EXPECT_EQ(headerField(bytes, 4), bytes.size() - 8) << path;
   EXPECT_EQ(headerField(bytes, 40), bytes.size() - wav::headerSize) << path;
}

// A whole recording in one piece.
RecordingPiece whole(int id, std::vector<ObjectRef> frames) { return {id, std::move(frames), true, true}; }

// What the writer is given over a run in which source id is present in frames
// first..last (inclusive), taking its work after every frame up to until.
std::vector<RecordingPiece> recordRun(WavRecordings &r, int id, int first, int last, int until, int length = 4) {
   std::vector<RecordingPiece> pieces;
   for (int count = 0; count <= until; ++count) {
      const bool present = count >= first && count <= last;
      const bool work = r.record(present ? sourcesFrame({{id, countingFrame(0, length)}}) : sourcesFrame({}), count);
      std::vector<RecordingPiece> taken = r.takeWork();
      EXPECT_EQ(work, !taken.empty()) << count;
      for (RecordingPiece &piece : taken) pieces.push_back(std::move(piece));
   }
   return pieces;
}

// A recording goes to the writer once it holds more than 30 frames, then a
// frame at a time, and is finished 31 frames after its source was last
// present; one of 30 frames or fewer never reaches the writer.
TEST(WavRecordings, ARecordingGoesOutAsItGrowsOnceLongEnoughAndEndsOnceGone) {
   WavRecordings kept;
   const std::vector<RecordingPiece> pieces = recordRun(kept, 5, 0, 40, 80);
   ASSERT_EQ(pieces.size(), 12u) << "the first 31 frames, the next 10 one by one, the end";
   EXPECT_EQ(pieces[0].frames.size(), 31u) << "begun with its 31st frame";
   EXPECT_TRUE(pieces[0].first);
   for (std::size_t k = 1; k + 1 < pieces.size(); ++k) {
      EXPECT_EQ(pieces[k].frames.size(), 1u);
      EXPECT_FALSE(pieces[k].first || pieces[k].last);
   }
   EXPECT_TRUE(pieces.back().last) << "last seen at 40: finished at 71";
   EXPECT_TRUE(pieces.back().frames.empty());
   for (const RecordingPiece &piece : pieces) EXPECT_EQ(piece.id, 5);
   EXPECT_TRUE(kept.takeRemaining().empty());

   WavRecordings dropped;
   EXPECT_TRUE(recordRun(dropped, 5, 0, 29, 70).empty());
   EXPECT_TRUE(dropped.takeRemaining().empty()) << "30 frames are dropped";
}

TEST(WavRecordings, ASourceBackBeforeItsEndIsTakenGoesOnInTheSameFile) {
   WavRecordings r;
   recordRun(r, 1, 0, 30, 30);
   for (int count = 31; count <= 61; ++count) r.record(sourcesFrame({}), count);
   r.record(sourcesFrame({{1, countingFrame(0, 4)}}), 62);
   const std::vector<RecordingPiece> pieces = r.takeWork();
   ASSERT_EQ(pieces.size(), 1u);
   EXPECT_EQ(pieces[0].frames.size(), 1u);
   EXPECT_FALSE(pieces[0].first || pieces[0].last);
   ASSERT_EQ(r.takeRemaining().size(), 1u);
}

TEST(WavRecordings, TheEndOfARunFinishesEveryRecordingLongEnoughToKeep) {
   WavRecordings r;
   for (int count = 0; count <= 80; ++count) {
      std::vector<std::pair<int, ObjectRef>> present;
      if (count <= 40) present.push_back({9, countingFrame(0, 2)});  // finished at 71
      if (count >= 30) present.push_back({3, countingFrame(0, 2)});  // 51 frames, in progress
      if (count >= 60) present.push_back({1, countingFrame(0, 2)});  // 21 frames: too short
      r.record(sourcesFrame(present), count);
   }
   std::vector<int> ids;
   for (const RecordingPiece &piece : r.takeRemaining()) {
      ids.push_back(piece.id);
      EXPECT_TRUE(piece.first && piece.last);
   }
   EXPECT_EQ(ids, (std::vector<int>{3, 9}));
   EXPECT_TRUE(r.takeRemaining().empty());
}

// Every piece leaves a file that any reader takes whole: its header counts
// the samples written so far.
TEST(WavFiles, EveryPieceLeavesAReadableFileAndTheNextFileContinuesThePhase) {
   test::TempDir dir;
   WavFiles files(dir / "rec_", "test", false);
   const std::string name = dir / "rec_-1.wav";
   // 31 frames of 5 samples: 155 samples, kept 0, 3, ... 153; the phase left is 1.
   std::vector<ObjectRef> frames;
   for (int k = 0; k < 31; ++k) frames.push_back(countingFrame(5 * k, 5));
   files.write({-1, {frames.begin(), frames.begin() + 20}, true, false});
   expectConsistent(name);
   EXPECT_EQ(wavSamples(name), everyThird(0, 100));
   files.write({-1, {frames.begin() + 20, frames.end()}, false, false});
   expectConsistent(name);
   files.write({-1, {}, false, true});
   expectConsistent(name);
   EXPECT_EQ(wavSamples(name), everyThird(0, 155));

   files.write(whole(-1, {countingFrame(0, 10)}));
   EXPECT_EQ(wavSamples(name), everyThird(1, 10)) << "overwritten, from the phase left";
   expectConsistent(name);
}

TEST(WavFiles, FailuresAreReportedAndNeverThrown) {
   test::TempDir dir;
   const std::vector<ObjectRef> mixed{countingFrame(0, 6), ObjectRef(new String("not audio")), countingFrame(6, 6)};
   std::string err = test::capturedStderr([&] { WavFiles(dir / "r", "SaveWav", false).write(whole(2, mixed)); });
   EXPECT_NE(err.find("SaveWav : frame 1 of source 2 is not a Vector<float>"), std::string::npos) << err;
   EXPECT_EQ(wavSamples(dir / "r2.wav"), everyThird(0, 12)) << "the audio frames are kept";

   err = test::capturedStderr([&] { WavFiles(dir / "missing/r", "SaveWav", false).write(whole(2, mixed)); });
   EXPECT_NE(err.find("SaveWav : cannot open " + dir / "missing/r2.wav" +
                      " for writing (No such file or directory); the recording of source 2 is lost"),
             std::string::npos)
       << err;

   // A full disk from the start: not even the header is on it, and what
   // stands there is no WAV file, so it goes.
   std::filesystem::create_symlink("/dev/full", dir / "full2.wav");
   err = test::capturedStderr([&] { WavFiles(dir / "full", "SaveWav", false).write(whole(2, mixed)); });
   EXPECT_NE(err.find("SaveWav : writing " + dir / "full2.wav" +
                      " failed: No space left on device; the recording of source 2 is lost: the file is removed"),
             std::string::npos)
       << err;
   EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "full2.wav")));
}

// Files are limited to bytes for as long as it lives; a write past the limit
// fails with EFBIG, as one on a full disk does with ENOSPC, instead of ending
// the process.
class FileSizeLimit {
   rlimit before{};
   struct sigaction handler {};

 public:
   explicit FileSizeLimit(rlim_t bytes) {
      getrlimit(RLIMIT_FSIZE, &before);
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigaction(SIGXFSZ, &ignore, &handler);
      rlimit limited = before;
      limited.rlim_cur = bytes;
      setrlimit(RLIMIT_FSIZE, &limited);
   }
   ~FileSizeLimit() {
      setrlimit(RLIMIT_FSIZE, &before);
      sigaction(SIGXFSZ, &handler, nullptr);
   }
   FileSizeLimit(const FileSizeLimit &) = delete;
   FileSizeLimit &operator=(const FileSizeLimit &) = delete;
};

// A write that fails part-way leaves the file as its last header counted
// it: a WAV file of the samples written before, with nothing after them.
// A file that never got its header goes.
TEST(WavFiles, AFailedWriteKeepsTheSamplesItsHeaderCounts) {
   for (const bool headerFits : {true, false}) {
      test::TempDir dir;
      const std::string name = dir / "rec_3.wav";
      const int lost = lostOutputs();
      const std::string err = test::capturedStderr([&] {
         WavFiles files(dir / "rec_", "SaveWav", false);
         // Room for the header and 45 samples.
         const FileSizeLimit limit(headerFits ? wav::headerSize + 2 * 45 : wav::headerSize / 2);
         files.write({3, {countingFrame(0, 60), countingFrame(60, 60)}, true, false});  // 40 samples
         files.write({3, {countingFrame(120, 90)}, false, false});                      // 30 more
         files.write({3, {countingFrame(210, 30)}, false, true});
      });
      const std::string outcome =
          headerFits ? "is incomplete: " + name + " ends after 40 samples" : "is lost: the file is removed";
      EXPECT_EQ(test::occurrences(err, "SaveWav : writing " + name +
                                           " failed: File too large; the recording of source 3 " + outcome + "\n"),
                1)
          << err;
      EXPECT_EQ(lostOutputs() - lost, 1) << "counted once, for the runner's exit status";
      if (!headerFits) {
         EXPECT_FALSE(std::filesystem::exists(name));
         continue;
      }
      expectConsistent(name);
      EXPECT_EQ(wavSamples(name), everyThird(0, 120));
   }
}

// Each recording lost is counted once, for the runner's exit status.
TEST(WavFiles, LostRecordingsAreCounted) {
   test::TempDir dir;
   const std::vector<ObjectRef> audio{countingFrame(0, 6)};
   const std::vector<ObjectRef> mixed{countingFrame(0, 6), ObjectRef(new String("not audio"))};
   std::filesystem::create_symlink("/dev/full", dir / "full5.wav");
   const int before = lostOutputs();
   test::capturedStderr([&] {
      WavFiles(dir / "r", "SaveWav", false).write(whole(5, audio));
      WavFiles(dir / "missing/r", "SaveWav", false).write(whole(5, audio));
      WavFiles(dir / "missing/r", "SaveWav", false).write(whole(5, mixed));
      WavFiles(dir / "full", "SaveWav", false).write(whole(5, audio));
      WavFiles(dir / "part", "SaveWav", false).write(whole(5, mixed));
   });
   EXPECT_EQ(lostOutputs() - before, 4) << "the missing folder twice, the full disk, the frame left out";
}

}  // namespace
}  // namespace NV
