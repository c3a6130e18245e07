#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Map.h"
#include "document_rig.h"
#include "lost_output.h"
#include "nvtest.h"
#include "pcm16.h"
#include "plugin.h"
#include "python_reference.h"
#include "wav_core.h"

namespace NV::test {
namespace {

// What a shell command prints.
std::string commandOutput(const std::string &command) {
   std::string out;
   if (FILE *pipe = popen(command.c_str(), "r")) {
      char chunk[256];
      for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
      pclose(pipe);
   }
   return out;
}

// A tone of its own for each source, one frame of length samples at a time.
ObjectRef toneFrame(int id, int frame, int length) {
   Vector<float> *v = Vector<float>::alloc(static_cast<std::size_t>(length));
   for (int k = 0; k < length; ++k)
      (*v)[static_cast<std::size_t>(k)] =
          3000.0f * std::sin(0.01f * static_cast<float>(id + 1) * static_cast<float>(frame * length + k));
   return ObjectRef(v);
}

// One separated-audio map per frame; present(id, frame) says who is there.
template <class Present>
std::vector<ObjectRef> sourceMaps(const std::vector<int> &ids, int frames, int length, Present present) {
   std::vector<ObjectRef> maps;
   for (int f = 0; f < frames; ++f) {
      auto *m = new Map<int, ObjectRef>;
      for (int id : ids)
         if (present(id, f)) (*m)[id] = toneFrame(id, f, length);
      maps.push_back(ObjectRef(m));
   }
   return maps;
}

// Runs a recorder of type over maps, every frame, and destroys it: the end
// of a run.
void recordAll(const std::string &type, const std::string &base, const std::vector<ObjectRef> &maps) {
   ToolboxRig rig(type, parameters({{"BASENAME", textObject(base)}}),
                  {{"SOURCES", maps}, {"SRC_POS", {ObjectRef(Vector<ObjectRef>::alloc(0))}}});
   for (int f = 0; f < static_cast<int>(maps.size()); ++f) EXPECT_EQ(rig.out(f).get(), maps[f].get());
}

// Samples kept of a tone's frames first..last: every third, converted.
std::vector<int> keptSamples(int id, int first, int last, int length) {
   int phase = 0;
   std::string bytes;
   for (int f = first; f <= last; ++f) {
      const Vector<float> &v = object_cast<Vector<float>>(toneFrame(id, f, length));
      wav::appendDecimated(std::span<const float>(v.data(), v.size()), phase, bytes);
   }
   return pcm16Samples(bytes);
}

// Source 4 is heard in frames 0 to 40, so its recording is finished at
// frame 71 and written by the writer thread; source 7 from frame 20 to the
// end, so it is still recording when the run ends; source 9 only in frames
// 50 to 60, too short to keep.
TEST(WavRecorderNodes, BothWriteTheSameFilesThatSoxReads) {
   constexpr int kLength = 1024, kFrames = 90;
   const std::vector<ObjectRef> maps = sourceMaps({4, 7, 9}, kFrames, kLength, [](int id, int f) {
      return (id == 4 && f <= 40) || (id == 7 && f >= 20) || (id == 9 && f >= 50 && f <= 60);
   });
   TempDir dir;
   recordAll("SaveWav", dir / "posix_", maps);
   capturedStderr([&] { recordAll("SaveWavWin32", dir / "qt_", maps); });

   EXPECT_FALSE(std::filesystem::exists(dir / "posix_9.wav"));
   EXPECT_FALSE(std::filesystem::exists(dir / "qt_9.wav"));
   struct Expected {
      int id, first, last;
   } expected[] = {{4, 0, 40}, {7, 20, kFrames - 1}};
   for (const Expected &e : expected) {
      const std::string posix = dir / ("posix_" + std::to_string(e.id) + ".wav");
      const std::string qt = dir / ("qt_" + std::to_string(e.id) + ".wav");
      ASSERT_TRUE(std::filesystem::exists(posix)) << posix;
      EXPECT_EQ(fileContents(posix), fileContents(qt)) << e.id;

      const std::vector<int> want = keptSamples(e.id, e.first, e.last, kLength);
      EXPECT_EQ(commandOutput("sox --i -r " + posix), "16000\n");
      EXPECT_EQ(commandOutput("sox --i -c " + posix), "1\n");
      EXPECT_EQ(commandOutput("sox --i -s " + posix), std::to_string(want.size()) + "\n");
      runCommand("sox " + posix + " -t s16 -e signed -L " + dir / "decoded.raw");
      EXPECT_EQ(pcm16Samples(fileContents(dir / "decoded.raw")), want) << e.id;
   }
}

TEST(WavRecorderNodes, QtRecorderTellsItsProgressOnStandardError) {
   toolboxTypes();  // loading the plug-in says things of its own
   TempDir dir;
   EXPECT_EQ(capturedStderr([&] { recordAll("SaveWavWin32", dir / "idle_", sourceMaps({}, 3, 8, [](int, int) {
                                               return false;
                                            })); }),
             "rec_thread : starting\nrec_thread : done!\n");

   const std::vector<ObjectRef> maps = sourceMaps({2}, 70, 9, [](int, int f) { return f <= 30; });
   const std::string err = capturedStderr([&] { recordAll("SaveWavWin32", dir / "one_", maps); });
   // The file is begun by the writer thread; its end may come after the
   // thread's, when the node's end finishes it.
   const std::size_t begun = err.find("writeWav : filename =  " + dir / "one_2.wav" + "\n");
   ASSERT_NE(begun, std::string::npos) << err;
   EXPECT_NE(err.find("writeWavHeader : datasize =  " + std::to_string(2 * 31 * 3) + "\n", begun), std::string::npos)
       << err;
}

// A file that cannot be written, and a frame that is not audio, are said on
// standard error; the run goes on.
TEST(WavRecorderNodes, FailuresOnTheWriterThreadAreReportedNotFatal) {
   TempDir dir;
   std::vector<ObjectRef> maps = sourceMaps({1}, 40, 6, [](int, int) { return true; });
   object_cast<Map<int, ObjectRef>>(maps[3])[1] = textObject("not audio");
   const std::string err = capturedStderr([&] {
      recordAll("SaveWav", dir / "absent/rec_", maps);
      recordAll("SaveWav", dir / "rec_", maps);
   });
   EXPECT_NE(err.find("SaveWav : cannot open " + dir / "absent/rec_1.wav"), std::string::npos) << err;
   EXPECT_NE(err.find("SaveWav : frame 3 of source 1 is not a Vector<float>"), std::string::npos) << err;
   EXPECT_EQ(fileContents(dir / "rec_1.wav").size(), wav::headerSize + 2 * 39 * 2);
}

TEST(WavRecorderNodes, InputsOfTheWrongTypeAreRefused) {
   const ObjectRef list(Vector<ObjectRef>::alloc(0));
   for (const auto &[sources, positions] : {std::pair{list, list}, std::pair{ObjectRef(new Map<int, ObjectRef>), textObject("x")}}) {
      TempDir dir;
      ToolboxRig rig("SaveWav", parameters({{"BASENAME", textObject(dir / "r")}}),
                     {{"SOURCES", {sources}}, {"SRC_POS", {positions}}});
      EXPECT_NE(thrownText([&] { rig.out(0); }).find("Cast error"), std::string::npos);
   }
   EXPECT_NE(thrownText([] { ToolboxRig("SaveWav", parameters({{"BASENAME", intObject(3)}})); }).find("Cast error"),
             std::string::npos);
}

// The raw recorder's frames: AUDIO values and the FILENAME of each frame.
std::vector<ObjectRef> rawNames(const std::vector<std::string> &names) {
   std::vector<ObjectRef> out;
   for (const std::string &n : names) out.push_back(textObject(n));
   return out;
}

TEST(SaveRawAudioNode, WritesTruncatedClampedSamplesFromTheFirstNamedFrame) {
   TempDir dir;
   const std::string file = dir / "capture.raw";
   std::ofstream(file) << std::string(5000, 'x');  // truncated when opened
   std::vector<ObjectRef> audio;
   for (int f = 0; f < 8; ++f) audio.push_back(floats({static_cast<float>(f), 1.9f, -1.9f, 40000.0f, -40000.0f}));
   const std::vector<ObjectRef> names = rawNames({"", "", "", "", "", file, dir / "other.raw", ""});
   {
      ToolboxRig rig("SaveRawAudio", ParameterSet(), {{"AUDIO", audio}, {"FILENAME", names}});
      for (int f = 0; f < 8; ++f) EXPECT_EQ(rig.out(f).get(), audio[static_cast<std::size_t>(f)].get());
   }
   std::vector<int> want;
   for (int f = 5; f < 8; ++f) want.insert(want.end(), {f, 1, -1, 32767, -32768});
   EXPECT_EQ(pcm16Samples(fileContents(file)), want);
   EXPECT_FALSE(std::filesystem::exists(dir / "other.raw"));

   {
      ToolboxRig frames("SaveRawAudio", ParameterSet(),
                        {{"AUDIO", {floats(std::vector<float>(512, 2.0f))}}, {"FILENAME", rawNames({dir / "512.raw"})}});
      frames.out(1);
   }
   EXPECT_EQ(fileContents(dir / "512.raw").size(), 2 * 1024u) << "two frames of 512 values";
}

// What a forced end, which skips every destructor, would leave: each frame
// written so far, none held back in a buffer.
TEST(SaveRawAudioNode, EachFrameIsInTheFileOnceWritten) {
   TempDir dir;
   const std::string file = dir / "live.raw";
   ToolboxRig rig("SaveRawAudio", ParameterSet(),
                  {{"AUDIO", {floats(std::vector<float>(300, 7.0f))}}, {"FILENAME", rawNames({file})}});
   for (int f = 0; f < 5; ++f) {
      rig.out(f);
      EXPECT_EQ(fileContents(file).size(), 600u * static_cast<std::size_t>(f + 1)) << "frame " << f;
   }
}

TEST(SaveRawAudioNode, FailedOpensAndWritesAreReported) {
   TempDir dir;
   const std::vector<ObjectRef> audio{floats(std::vector<float>(4096, 1.0f))};
   for (const auto &[name, message] :
        {std::pair{dir / "absent/x.raw", "SaveRawAudio : cannot open " + dir / "absent/x.raw" +
                                             " for writing (No such file or directory); nothing will be recorded"},
         std::pair{std::string("/dev/full"), std::string("SaveRawAudio : writing /dev/full failed: No space left on device; the file is incomplete")}}) {
      const int lost = lostOutputs();
      const std::string err = capturedStderr([&] {
         ToolboxRig rig("SaveRawAudio", ParameterSet(), {{"AUDIO", audio}, {"FILENAME", rawNames({name})}});
         for (int f = 0; f < 4; ++f) EXPECT_EQ(rig.out(f).get(), audio[0].get());
      });
      EXPECT_EQ(occurrences(err, message), 1) << err;
      EXPECT_EQ(lostOutputs() - lost, 1) << "counted once for the runner's exit status";
   }
}

// A sink that loses its data does not stop the run: the other outputs are
// written, and then the runner counts the loss and ends with status 1.
TEST(SaveRawAudioNode, ALostFileEndsTheRunWithStatusOne) {
   TempDir dir;
   std::ofstream(dir / "doc.n")
       << "<Document version=\"1\"><Network name=\"MAIN\" type=\"plain\">"
       << constantNode("frames", frameList({{1, 2}, {3, 4}, {5, 6}}))
       << "<Node name=\"name\" type=\"Constant\">" << paramsXml({{"VALUE", "string", dir / "absent/x.raw"}})
       << "</Node><Node name=\"loop\" type=\"loop\"/>"
          "<Link id=\"1\" from=\"frames\" output=\"VALUE\" to=\"loop\" input=\"FRAMES\"/>"
          "<Link id=\"2\" from=\"name\" output=\"VALUE\" to=\"loop\" input=\"NAME\"/>"
          "<NetTerminal kind=\"output\" node=\"loop\" terminal=\"OUTPUT\" name=\"OUTPUT\"/></Network>"
          "<Network name=\"loop\" type=\"iterator\"><Node name=\"seq\" type=\"Sequence\"/>"
          "<Node name=\"raw\" type=\"SaveRawAudio\"/><Node name=\"save\" type=\"Save\">"
       << paramsXml({{"FILENAME", "string", dir / "frames.txt"}})
       << "</Node><Link id=\"3\" from=\"seq\" output=\"OUTPUT\" to=\"raw\" input=\"AUDIO\"/>"
          "<Link id=\"4\" from=\"raw\" output=\"OUTPUT\" to=\"save\" input=\"INPUT\"/>"
          "<NetTerminal kind=\"input\" node=\"seq\" terminal=\"INPUT\" name=\"FRAMES\"/>"
          "<NetTerminal kind=\"input\" node=\"raw\" terminal=\"FILENAME\" name=\"NAME\"/>"
          "<NetTerminal kind=\"output\" node=\"save\" terminal=\"OUTPUT\" name=\"OUTPUT\"/>"
          "<NetTerminal kind=\"condition\" node=\"seq\" terminal=\"NOT_END\" name=\"NOT_END\"/></Network>"
          "</Document>\n";
   const DocumentRun run = runRunner(dir / "doc.n", NORVANE_TOOLBOX_ROOT);
   EXPECT_EQ(run.exitCode, 1) << run.err;
   EXPECT_EQ(run.out, "<Vector<float> 5 6 > \n");
   EXPECT_EQ(occurrences(fileContents(dir / "frames.txt"), "\n"), 3) << fileContents(dir / "frames.txt");
   EXPECT_NE(run.err.find("SaveRawAudio : cannot open " + dir / "absent/x.raw"), std::string::npos) << run.err;
   const std::string last = "\n1 output was lost (see the messages above); the run ends with exit status 1\n";
   ASSERT_GE(run.err.size(), last.size());
   EXPECT_EQ(run.err.substr(run.err.size() - last.size()), last) << run.err;
}

TEST(SaveRawAudioNode, UnreadableInputsEndTheFrame) {
   ToolboxRig rig("SaveRawAudio", ParameterSet(), {{"AUDIO", {textObject("x")}}, {"FILENAME", rawNames({""})}});
   EXPECT_NE(thrownText([&] { rig.out(0); }).find("Cannot read input"), std::string::npos);
}

// The whole-chain example under the built runner, in a folder of its own,
// its files limited to fileSizeLimit bytes when that is not 0.
DocumentRun runSeparateExample(const TempDir &dir, std::size_t fileSizeLimit = 0) {
   std::filesystem::create_symlink(NORVANE_EXAMPLES_DIR "/talkers8.raw", dir / "talkers8.raw");
   return runRunner(NORVANE_EXAMPLES_DIR "/separate.n", NORVANE_TOOLBOX_ROOT, dir / "", fileSizeLimit);
}

// The WAV files in dir, by name.
std::vector<std::string> wavFilesIn(const TempDir &dir) {
   std::vector<std::string> wavs;
   for (const auto &entry : std::filesystem::directory_iterator(dir / ""))
      if (entry.path().extension() == ".wav") wavs.push_back(entry.path().string());
   std::sort(wavs.begin(), wavs.end());
   return wavs;
}

// The two simulated talkers are localised, tracked, separated and written to
// a WAV file each.
TEST(SeparateExample, WritesAWavFilePerTalker) {
   TempDir dir;
   const DocumentRun run = runSeparateExample(dir);
   ASSERT_EQ(run.exitCode, 0) << run.err;
   EXPECT_EQ(run.err.find("SaveWav :"), std::string::npos) << run.err;
   const std::vector<std::string> wavs = wavFilesIn(dir);
   ASSERT_EQ(wavs.size(), 2u) << run.err;
   for (const std::string &wav : wavs) {
      EXPECT_EQ(wav.rfind(dir / "separated_", 0), 0u) << wav;
      EXPECT_EQ(commandOutput("sox --i -r " + wav), "16000\n");
      // More than 30 frames of 256 new samples each, decimated by 3.
      EXPECT_GT(std::stoi(commandOutput("sox --i -s " + wav)), 30 * 256 / 3) << wav;
   }
}

// A disk that fills up during the run (here a limit on each file's size)
// cuts each recording short: its file keeps the samples written before, as
// a WAV file that any reader takes, and the run ends with status 1 after
// saying which recording is incomplete and why.
TEST(SeparateExample, ARecordingCutShortByAFullDiskKeepsWhatItHeld) {
   TempDir dir;
   constexpr std::size_t limit = 8000;
   const DocumentRun run = runSeparateExample(dir, limit);
   EXPECT_EQ(run.exitCode, 1) << run.err;
   const std::vector<std::string> wavs = wavFilesIn(dir);
   ASSERT_EQ(wavs.size(), 2u) << run.err;
   std::istringstream held(pythonOutput("wav_check.py", wavs[0] + " " + wavs[1]));
   for (const std::string &wav : wavs) {
      std::size_t samples = 0;
      ASSERT_TRUE(held >> samples) << wav;
      EXPECT_GT(samples, 0u) << wav;
      EXPECT_LE(wav::headerSize + 2 * samples, limit) << wav;
      // Written as BASENAME (separated_), the id and .wav.
      const std::string name = std::filesystem::path(wav).filename().string();
      const std::string id = name.substr(std::string("separated_").size(), name.size() - 14);
      EXPECT_EQ(occurrences(run.err, "SaveWav : writing " + name +
                                         " failed: File too large; the recording of source " + id +
                                         " is incomplete: " + name + " ends after " + std::to_string(samples) +
                                         " samples\n"),
                1)
          << run.err;
   }
   const std::string last = "\n2 outputs were lost (see the messages above); the run ends with exit status 1\n";
   ASSERT_GE(run.err.size(), last.size());
   EXPECT_EQ(run.err.substr(run.err.size() - last.size()), last) << run.err;
}

}  // namespace
}  // namespace NV::test
