#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio_devices.h"
#include "fake_audio.h"
#include "nvtest.h"
#include "plugin.h"

namespace NV {
namespace {

using namespace NV::test;

// The plug-in's own entry point: the test binary's copy of the kernels is
// not the one the nodes use.
void replaceAudio(AudioBackendMaker make) {
   toolboxTypes();
   void *plugin = dlopen(NORVANE_TEST_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
   ASSERT_NE(plugin, nullptr) << dlerror();
   auto replace = reinterpret_cast<void (*)(AudioBackendMaker)>(dlsym(plugin, "sondrelReplaceAudioBackend"));
   ASSERT_NE(replace, nullptr) << dlerror();
   replace(make);
}

FakeSoundSystem &fakeSound() {
   static FakeSoundSystem sound;
   return sound;
}

AudioBackend *makeFakeAudio() { return new FakeAudio(fakeSound()); }

// Every test of this binary, the registration test included, sees the fake
// sound system unless it asks for the real one.
class FakeSoundForAll : public testing::Environment {
   void SetUp() override { replaceAudio(&makeFakeAudio); }
};
[[maybe_unused]] testing::Environment *const fakeSoundForAll = testing::AddGlobalTestEnvironment(new FakeSoundForAll);

ParameterSet captureParameters(const std::string &device, int length, int advance, int channels, int rate = 16000,
                               int first = 0) {
   return parameters({{"DEVICE", textObject(device)},
                      {"SAMPLERATE", intObject(rate)},
                      {"LENGTH", intObject(length)},
                      {"ADVANCE", intObject(advance)},
                      {"NCHANNELS", intObject(channels)},
                      {"FIRSTCHANNEL", intObject(first)}});
}

std::vector<float> floatSlice(const std::vector<std::int16_t> &stream, std::size_t first, std::size_t n) {
   return {stream.begin() + static_cast<std::ptrdiff_t>(first), stream.begin() + static_cast<std::ptrdiff_t>(first + n)};
}

class CaptureNode : public testing::Test {
 protected:
   void SetUp() override { fakeSound() = FakeSoundSystem{}; }
   // Tests elsewhere in the program build nodes on the fake's defaults.
   void TearDown() override { fakeSound() = FakeSoundSystem{}; }

   // The node's rig; what the node printed while being built goes to printed.
   std::unique_ptr<ToolboxRig> capture(const ParameterSet &params, std::string *printed = nullptr) {
      std::unique_ptr<ToolboxRig> rig;
      const std::string text = capturedStdout([&] { rig = std::make_unique<ToolboxRig>("openStreamSondrel", params); });
      if (printed) *printed = text;
      return rig;
   }
   static const FakeStream &stream(std::size_t k = 0) { return *fakeSound().streams.at(k); }
};

// The array's usual framing: 8192 values of 8 channels advancing by 4096,
// in device buffers of 512 frames; frame k is the last 4096 values of frame
// k - 1 followed by 4096 new ones, and the 16-bit range arrives unscaled.
TEST_F(CaptureNode, FramesOverlapAsTheArrayNeeds) {
   fakeSound().devices = {fakeDevice("Mono mic", 1), fakeDevice("Array", 8)};
   std::string printed;
   auto rig = capture(captureParameters("any", 8192, 4096, 8, 16000, 2), &printed);
   EXPECT_EQ(printed,
             "Audio device count = 2\nAudio device found = Mono mic\nAudio device found = Array\n"
             "Using audio device = Array\n"
             "openStreamSondrel -> openStreamSondrel -> OK\nopenStreamSondrel -> startStream -> OK\n");
   const InputStreamRequest &asked = stream().request;
   EXPECT_EQ(asked.device, 1u);
   EXPECT_EQ(asked.channels, 8u);
   EXPECT_EQ(asked.firstChannel, 2u);
   EXPECT_EQ(asked.sampleRate, 16000u);
   EXPECT_EQ(asked.bufferFrames, 512u);
   EXPECT_TRUE(stream().running);

   const std::vector<std::int16_t> samples = countingSamples(8192 + 3 * 4096, -32768);
   for (std::size_t at = 0; at < samples.size(); at += 4096) {
      // An overflow is only reported; its block is kept.
      const bool overflow = at == 4096;
      const std::string said = capturedStdout([&] {
         stream().deliver({samples.begin() + static_cast<std::ptrdiff_t>(at),
                           samples.begin() + static_cast<std::ptrdiff_t>(at + 4096)},
                          overflow);
      });
      EXPECT_EQ(said, overflow ? "Stream over/underflow detected.\n" : "");
   }
   const std::vector<float> first = rig->frame(0);
   EXPECT_EQ(first, floatSlice(samples, 0, 8192));
   EXPECT_EQ(first[0], -32768.0f);
   for (int k = 1; k < 4; k++) EXPECT_EQ(rig->frame(k), floatSlice(samples, k * 4096, 8192)) << k;
}

// A device that grants another buffer size: no sample lost, none past a
// frame's end.
TEST_F(CaptureNode, TakesWhateverBufferSizeTheDeviceGrants) {
   for (const unsigned granted : {256u, 700u, 1500u}) {
      SCOPED_TRACE(granted);
      fakeSound() = FakeSoundSystem{};
      fakeSound().grantedFrames = granted;
      auto rig = capture(captureParameters("Fake", 8192, 4096, 8));
      const std::size_t block = granted * 8;
      const std::vector<std::int16_t> samples = countingSamples((8192 + 4 * 4096) / block * block + block, 7);
      for (std::size_t at = 0; at < samples.size(); at += block)
         stream().deliver({samples.begin() + static_cast<std::ptrdiff_t>(at),
                           samples.begin() + static_cast<std::ptrdiff_t>(at + block)});
      for (int k = 0; k < 5; k++) EXPECT_EQ(rig->frame(k), floatSlice(samples, k * 4096, 8192)) << k;
   }
}

// Each node has its own queue: blocks delivered to the second node's
// stream never reach the first.
TEST_F(CaptureNode, TwoNodesKeepTheirOwnBlocks) {
   auto first = capture(captureParameters("any", 16, 16, 8));
   auto second = capture(captureParameters("any", 16, 16, 8));
   stream(1).deliver(std::vector<std::int16_t>(16, 2));
   stream(0).deliver(std::vector<std::int16_t>(16, 1));
   EXPECT_EQ(first->frame(0), std::vector<float>(16, 1.0f));
   EXPECT_EQ(second->frame(0), std::vector<float>(16, 2.0f));
}

// Four seconds of sound wait (here 4 x 1000 x 8 = 32000 values, seven blocks
// of 4096); later blocks are dropped and the next frame says how many.
TEST_F(CaptureNode, DropsBlocksOfASlowDocumentWithAMessage) {
   auto rig = capture(captureParameters("any", 8192, 4096, 8, 1000));
   const std::vector<std::int16_t> samples = countingSamples(10 * 4096);
   for (std::size_t at = 0; at < samples.size(); at += 4096)
      stream().deliver({samples.begin() + static_cast<std::ptrdiff_t>(at),
                        samples.begin() + static_cast<std::ptrdiff_t>(at + 4096)});
   std::vector<float> frame;
   const std::string told = capturedStderr([&] { frame = rig->frame(0); });
   EXPECT_EQ(frame, floatSlice(samples, 0, 8192));
   EXPECT_EQ(told, "openStreamSondrel: 3 block(s) of sound dropped: the document runs slower than the device\n");
}

TEST_F(CaptureNode, ClosesItsStreamWhenDestroyed) {
   auto rig = capture(captureParameters("any", 16, 8, 8));
   stream().deliver(std::vector<std::int16_t>(40, 3));
   rig.reset();
   EXPECT_FALSE(stream().running);
   EXPECT_FALSE(stream().open);
}

TEST_F(CaptureNode, RefusesWhatItCannotCapture) {
   struct Case {
      ParameterSet params;
      std::string message;
   };
   const std::vector<Case> cases{
       {captureParameters("any", 4096, 8192, 8), "Error : ADVANCE must be inferior to LENGTH"},
       {captureParameters("any", 8192, 3072, 8), "Error : LENGTH % ADVANCE must be equal to zero"},
       {captureParameters("any", 8192, 4096, 3), "Error : ADVANCE % NCHANNELS must be equal to zero"},
       {captureParameters("any", 8192, 0, 8), "Error : ADVANCE must be above 0"},
       {captureParameters("any", 8192, -4096, 8), "Error : ADVANCE must be above 0"},
       {captureParameters("any", 8192, 4096, 0), "Error : NCHANNELS must be at least 1"},
       {captureParameters("any", 8192, 4096, -8), "Error : NCHANNELS must be at least 1"},
       {captureParameters("any", 1 << 23, 4096, 8), "Error : LENGTH must be at most 4194304"},
       {captureParameters("any", 8192, 4096, 16), "device: anynot found"},
       {captureParameters("Missing", 8192, 4096, 8), "device: Missingnot found"},
   };
   for (const Case &c : cases) {
      fakeSound().streams.clear();
      capturedStdout([&] { expectRefused([&] { ToolboxRig rig("openStreamSondrel", c.params); }, c.message); });
      EXPECT_TRUE(fakeSound().streams.empty()) << c.message;
   }

   fakeSound().devices.clear();
   expectRefused([&] { ToolboxRig rig("openStreamSondrel", captureParameters("any", 8192, 4096, 8)); },
                 "No audio devices found");
   fakeSound() = FakeSoundSystem{};
   fakeSound().openFailure = "RtApiAlsa::probeDeviceOpen: pcm device (hw:0,0) won't open for input.";
   capturedStdout([&] {
      expectRefused([&] { ToolboxRig rig("openStreamSondrel", captureParameters("any", 8192, 4096, 8)); },
                    fakeSound().openFailure);
   });
   const std::string cast = thrownText([] {
      ParameterSet params = captureParameters("any", 8192, 4096, 8);
      params.add("DEVICE", intObject(3));
      ToolboxRig rig("openStreamSondrel", params);
   });
   EXPECT_NE(cast.find("Cast error"), std::string::npos) << cast;
}

// The listing's text is checked with the kernels; here the node prints it
// for every frame and outputs true.
TEST_F(CaptureNode, ListsNoDeviceAndOutputsTrue) {
   fakeSound().devices.clear();
   ToolboxRig rig("info", ParameterSet());
   std::vector<bool> outputs;
   const std::string printed = capturedStdout([&] {
      for (int k = 0; k < 2; k++) outputs.push_back(dereference_cast<bool>(rig.out(k)));
   });
   EXPECT_EQ(outputs, (std::vector<bool>{true, true}));
   EXPECT_EQ(occurrences(printed, "\nFound 0 device(s) ...\n\n"), 2) << printed;
}

// A JACK server with its dummy driver, started and stopped by the test; it
// also ends when the test process does, however that ends. Hence a fork: the
// child asks for that before it runs jackd, and starts no thread, which
// ThreadSanitizer allows in the child of a process with threads.
class JackServer {
   pid_t pid = -1;

 public:
   const std::string name = "norvane-test-" + std::to_string(getpid());

   JackServer(int rate, int period, int channels) {
      const std::string r = std::to_string(rate), p = std::to_string(period), c = std::to_string(channels);
      pid = fork();
      if (pid == 0) {
         prctl(PR_SET_PDEATHSIG, SIGTERM);
         freopen("/dev/null", "w", stdout);
         // The server keeps its metadata under the default server's name.
         setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
         execlp("jackd", "jackd", "--no-realtime", "-n", name.c_str(), "-d", "dummy", "-r", r.c_str(), "-p",
                p.c_str(), "-C", c.c_str(), "-P", "0", static_cast<char *>(nullptr));
         _exit(127);
      }
   }
   ~JackServer() {
      if (pid <= 0) return;
      kill(pid, SIGTERM);
      int status;
      waitpid(pid, &status, 0);
   }
   // True once RtAudio sees the server's device.
   bool ready() const {
      for (int tries = 0; tries < 100; tries++) {
         if (pid <= 0 || waitpid(pid, nullptr, WNOHANG) != 0) return false;
         if (RtAudio(RtAudio::UNIX_JACK).getDeviceCount() > 0) return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      return false;
   }
};

// The real RtAudio backend, on whatever this machine offers: no server
// unless the test starts one.
class RealSound : public testing::Test {
 protected:
   void SetUp() override {
      setenv("JACK_NO_START_SERVER", "1", 1);
      setenv("JACK_DEFAULT_SERVER", ("norvane-none-" + std::to_string(getpid())).c_str(), 1);
      replaceAudio(nullptr);
   }
   void TearDown() override {
      replaceAudio(&makeFakeAudio);
      unsetenv("JACK_DEFAULT_SERVER");
   }
};

TEST_F(RealSound, WithoutADeviceTheNodesSaySo) {
   if (RtAudio().getDeviceCount() > 0) GTEST_SKIP() << "this machine has a sound device";
   expectRefused([] { ToolboxRig rig("openStreamSondrel", captureParameters("any", 8192, 4096, 8)); },
                 "No audio devices found");

   ToolboxRig rig("info", ParameterSet());
   bool output = false;
   const std::string printed = capturedStdout([&] { output = dereference_cast<bool>(rig.out(0)); });
   EXPECT_TRUE(output);
   std::string compiled = "\nCompiled APIs:\n";
   std::vector<RtAudio::Api> apis;
   RtAudio::getCompiledApi(apis);
   for (RtAudio::Api api : apis) compiled += std::string("  ") + apiName(api) + "\n";
   EXPECT_EQ(printed.find(compiled), 0u) << printed;
   EXPECT_NE(printed.find("\nFound 0 device(s) ...\n\n"), std::string::npos) << printed;
}

// Capture from a JACK server's dummy driver, whose 256-frame periods are
// not the 512 frames the node asks for; the driver captures silence.
TEST_F(RealSound, CapturesFromAJackServer) {
   if (system("command -v jackd >/dev/null 2>&1") != 0) GTEST_SKIP() << "jackd is not installed";
   JackServer server(16000, 256, 8);
   setenv("JACK_DEFAULT_SERVER", server.name.c_str(), 1);
   ASSERT_TRUE(server.ready()) << "the JACK server did not start";

   std::unique_ptr<ToolboxRig> rig;
   const std::string printed = capturedStdout(
       [&] { rig = std::make_unique<ToolboxRig>("openStreamSondrel", captureParameters("any", 8192, 4096, 8)); });
   EXPECT_NE(printed.find("Using audio device = system"), std::string::npos) << printed;
   for (int k = 0; k < 4; k++) EXPECT_EQ(rig->frame(k), std::vector<float>(8192, 0.0f)) << k;
   rig.reset();

   ToolboxRig info("info", ParameterSet());
   const std::string listed = capturedStdout([&] { info.out(0); });
   EXPECT_NE(listed.find("\nCurrent API: Jack Client\n"), std::string::npos) << listed;
   EXPECT_NE(listed.find("\nFound 1 device(s) ...\n"), std::string::npos) << listed;
   EXPECT_NE(listed.find("\nDevice Name = system\nProbe Status = Successful\n"), std::string::npos) << listed;
   EXPECT_NE(listed.find("\nInput Channels = 8\n"), std::string::npos) << listed;
}

}  // namespace
}  // namespace NV
