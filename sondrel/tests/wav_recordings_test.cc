#include <gtest/gtest.h>

#include <algorithm>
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

// Frames first..last (inclusive) carry source id; answers what record said at
// each frame up to until.
std::vector<int> recordRun(WavRecordings &r, int id, int first, int last, int until, int length = 4) {
   std::vector<int> finished;
   for (int count = 0; count <= until; ++count) {
      const bool present = count >= first && count <= last;
      finished.push_back(r.record(present ? sourcesFrame({{id, countingFrame(0, length)}}) : sourcesFrame({}), count));
   }
   return finished;
}

TEST(WavRecordings, ASourceGoneForMoreThanThirtyFramesIsFinishedOnceOrDropped) {
   WavRecordings kept("", "test", false);
   const std::vector<int> posts = recordRun(kept, 5, 0, 30, 70);
   EXPECT_EQ(posts[60], 0);
   EXPECT_EQ(posts[61], 1) << "31 frames, last seen at 30: finished at 61";
   EXPECT_EQ(std::count(posts.begin(), posts.end(), 1), 1) << "posted once while it waits";
   std::optional<Recording> rec = kept.takePending();
   ASSERT_TRUE(rec);
   EXPECT_EQ(rec->id, 5);
   EXPECT_EQ(rec->frames.size(), 31u);
   EXPECT_FALSE(kept.takePending());

   WavRecordings dropped("", "test", false);
   const std::vector<int> none = recordRun(dropped, 5, 0, 29, 70);
   EXPECT_EQ(std::count(none.begin(), none.end(), 1), 0);
   EXPECT_TRUE(dropped.takeRemaining().empty()) << "30 frames are dropped";
}

TEST(WavRecordings, ASourceBackWhilePendingKeepsRecordingIntoTheSameFile) {
   WavRecordings r("", "test", false);
   recordRun(r, 1, 0, 30, 61);
   r.record(sourcesFrame({{1, countingFrame(0, 4)}}), 62);
   std::optional<Recording> rec = r.takePending();
   ASSERT_TRUE(rec);
   EXPECT_EQ(rec->frames.size(), 32u);
   EXPECT_TRUE(r.takeRemaining().empty());
}

TEST(WavRecordings, TheEndOfARunLeavesPendingAndLongRecordingsToWrite) {
   WavRecordings r("", "test", false);
   for (int count = 0; count <= 80; ++count) {
      std::vector<std::pair<int, ObjectRef>> present;
      if (count <= 40) present.push_back({9, countingFrame(0, 2)});  // finished at 71
      if (count >= 30) present.push_back({3, countingFrame(0, 2)});  // 51 frames, in progress
      if (count >= 60) present.push_back({1, countingFrame(0, 2)});  // 21 frames: too short
      r.record(sourcesFrame(present), count);
   }
   std::vector<int> ids;
   for (const Recording &rec : r.takeRemaining()) ids.push_back(rec.id);
   EXPECT_EQ(ids, (std::vector<int>{9, 3}));
   EXPECT_TRUE(r.takeRemaining().empty());
}

TEST(WavRecordings, FilesHoldEveryThirdSampleAndTheNextFileContinuesThePhase) {
   test::TempDir dir;
   WavRecordings r(dir / "rec_", "test", false);
   // 31 frames of 5 samples: 155 samples, kept 0, 3, ... 153; the phase left is 1.
   Recording first{-1, {}};
   for (int k = 0; k < 31; ++k) first.frames.push_back(countingFrame(5 * k, 5));
   r.write(first);
   EXPECT_EQ(wavSamples(dir / "rec_-1.wav"), everyThird(0, 155));
   Recording second{-1, {countingFrame(0, 10)}};
   r.write(second);
   EXPECT_EQ(wavSamples(dir / "rec_-1.wav"), everyThird(1, 10)) << "overwritten, from the phase left";
}

TEST(WavRecordings, FailuresAreReportedAndNeverThrown) {
   test::TempDir dir;
   Recording mixed{2, {countingFrame(0, 6), ObjectRef(new String("not audio")), countingFrame(6, 6)}};
   std::string err = test::capturedStderr([&] { WavRecordings(dir / "r", "SaveWav", false).write(mixed); });
   EXPECT_NE(err.find("SaveWav : frame 1 of source 2 is not a Vector<float>"), std::string::npos) << err;
   EXPECT_EQ(wavSamples(dir / "r2.wav"), everyThird(0, 12)) << "the audio frames are kept";

   err = test::capturedStderr([&] { WavRecordings(dir / "missing/r", "SaveWav", false).write(mixed); });
   EXPECT_NE(err.find("SaveWav : cannot open " + dir / "missing/r2.wav" +
                      " for writing (No such file or directory); the recording of source 2 is lost"),
             std::string::npos)
       << err;

   // A full disk: the file, whose header would claim samples it does not
   // hold, goes.
   std::filesystem::create_symlink("/dev/full", dir / "full2.wav");
   err = test::capturedStderr([&] { WavRecordings(dir / "full", "SaveWav", false).write(mixed); });
   EXPECT_NE(err.find("SaveWav : writing " + dir / "full2.wav" +
                      " failed; the incomplete file is removed and the recording of source 2 is lost"),
             std::string::npos)
       << err;
   EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "full2.wav")));
}

// Each recording lost is counted once, for the runner's exit status.
TEST(WavRecordings, LostRecordingsAreCounted) {
   test::TempDir dir;
   Recording rec{5, {countingFrame(0, 6)}};
   Recording mixed{5, {countingFrame(0, 6), ObjectRef(new String("not audio"))}};
   std::filesystem::create_symlink("/dev/full", dir / "full5.wav");
   const int before = lostOutputs();
   test::capturedStderr([&] {
      WavRecordings(dir / "r", "SaveWav", false).write(rec);
      WavRecordings(dir / "missing/r", "SaveWav", false).write(rec);
      WavRecordings(dir / "missing/r", "SaveWav", false).write(mixed);
      WavRecordings(dir / "full", "SaveWav", false).write(rec);
      WavRecordings(dir / "part", "SaveWav", false).write(mixed);
   });
   EXPECT_EQ(lostOutputs() - before, 4) << "the missing folder twice, the full disk, the frame left out";
}

}  // namespace
}  // namespace NV
