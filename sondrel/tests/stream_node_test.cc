#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "Map.h"
#include "SourceInfo.h"
#include "document_rig.h"
#include "nvtest.h"
#include "pcm16.h"
#include "plugin.h"
#include "python_reference.h"
#include "stalled_names.h"

namespace NV {
namespace {

using namespace NV::test;

enum StreamOutput { OUTPUT_SOURCES, OUTPUT_SRC_POS };

// A TCP server on loopback, in the test's own hands: it accepts and reads
// only when told.
class LoopbackServer {
   int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   std::vector<int> accepted;

 public:
   // A receive buffer of receiveBuffer bytes (0: the system's) makes a
   // server that does not read stall its client soon.
   explicit LoopbackServer(int backlog = 8, int receiveBuffer = 0, int port = 0) {
      const int on = 1;
      ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      if (receiveBuffer > 0) ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<std::uint16_t>(port));
      EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
      EXPECT_EQ(::listen(listener, backlog), 0);
   }
   ~LoopbackServer() {
      for (int fd : accepted) ::close(fd);
      ::close(listener);
   }
   int port() const {
      sockaddr_in a{};
      socklen_t size = sizeof a;
      ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &size);
      return ntohs(a.sin_port);
   }
   // The next connection, or -1 when none comes within ms.
   int accept(int ms = 5000) {
      pollfd p{listener, POLLIN, 0};
      if (::poll(&p, 1, ms) <= 0) return -1;
      accepted.push_back(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
      return accepted.back();
   }
};

// Up to n bytes of fd, reading until they are there, the peer closes, or
// nothing comes for ms.
std::string received(int fd, std::size_t n, int ms = 5000) {
   std::string bytes;
   char chunk[65536];
   while (bytes.size() < n) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, ms) <= 0) break;
      const ssize_t got = ::recv(fd, chunk, std::min(sizeof chunk, n - bytes.size()), 0);
      if (got <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(got));
   }
   return bytes;
}

// Whether the peer closed fd within ms (anything still unread is read).
bool closedByPeer(int fd, int ms) {
   for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, ms) <= 0) return false;
      char chunk[65536];
      if (::recv(fd, chunk, sizeof chunk, 0) <= 0) return true;
   }
}

// A port on which nothing listens: connections to it are refused.
int refusingPort() {
   LoopbackServer gone;
   return gone.port();
}

ParameterSet servers(const std::array<int, 4> &ports) {
   ParameterSet params;
   for (int i = 0; i < 4; ++i) {
      params.add("HOST" + std::to_string(i), textObject("127.0.0.1"));
      params.add("PORT" + std::to_string(i), intObject(ports[i]));
   }
   return params;
}

// One frame's source map: id -> audio.
ObjectRef audio(const std::vector<std::pair<int, std::vector<float>>> &entries) {
   auto *map = new Map<int, ObjectRef>;
   for (const auto &[id, frame] : entries) (*map)[id] = floats(frame);
   return ObjectRef(map);
}

ObjectRef recordsOf(const std::vector<int> &ids) {
   RCPtr<Vector<ObjectRef>> list(Vector<ObjectRef>::alloc(0));
   for (int id : ids) {
      auto *r = new SourceInfo;
      r->source_id = id, r->x = 0.5f, r->y = -0.25f, r->z = 0.75f, r->strength = 0.125f, r->age = 3;
      list->push_back(ObjectRef(r));
   }
   return list;
}

std::vector<float> ramp(int first, int n) {
   std::vector<float> v(static_cast<std::size_t>(n));
   for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = static_cast<float>(first + k);
   return v;
}

// Frames of one source, each frame the stream's samples from where the last
// one ended, and the source's record every frame.
struct OneSource {
   std::vector<ObjectRef> audio, records;
   OneSource(int id, int frames, int length) {
      for (int f = 0; f < frames; ++f) {
         this->audio.push_back(NV::audio({{id, ramp(f * length, length)}}));
         records.push_back(recordsOf({id}));
      }
   }
};

const SourceInfo &recordAt(const ObjectRef &list, std::size_t k) {
   return object_cast<SourceInfo>(object_cast<Vector<ObjectRef>>(list).at(k));
}

TEST(SaveAudioStreamTCPNode, StreamsEveryThirdSampleAcrossFramesByteForByte) {
   LoopbackServer server;
   const std::array<int, 4> ports{server.port(), refusingPort(), refusingPort(), refusingPort()};
   const OneSource input(5, 3, 1024);
   auto rig = std::make_unique<ToolboxRig>("SaveAudioStreamTCP", servers(ports),
                                           ToolboxRig::Inputs{{"SOURCES", input.audio}, {"SRC_POS", input.records}});
   testing::internal::CaptureStdout();
   const ObjectRef named = rig->out(0, OUTPUT_SRC_POS);
   EXPECT_EQ(testing::internal::GetCapturedStdout(),
             "SaveAudioStreamTCP : Connection successful! Mapped sourceId=5 with server:127.0.0.1:" +
                 std::to_string(ports[0]) + "\n");
   EXPECT_EQ(recordAt(named, 0).host, "127.0.0.1");
   EXPECT_EQ(recordAt(named, 0).port, ports[0]);
   EXPECT_EQ(rig->out(2, OUTPUT_SOURCES).get(), input.audio[2].get());
   const int fd = server.accept();
   ASSERT_GE(fd, 0);
   // Frames of 1024 give 342, 341 and 341 samples: input samples 0, 3, ...,
   // 3069, each times 3.
   const std::vector<int> got = pcm16Samples(received(fd, 2 * 1024));
   ASSERT_EQ(got.size(), 1024u);
   for (std::size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], 9 * static_cast<int>(k)) << "sample " << k;
   // Destroying the node closes the stream.
   rig.reset();
   EXPECT_TRUE(closedByPeer(fd, 5000));
}

TEST(SaveAudioStreamTCPNode, FifthSourceIsToldEveryServerIsBusy) {
   LoopbackServer s0, s1, s2, s3;
   const std::array<int, 4> ports{s0.port(), s1.port(), s2.port(), s3.port()};
   std::vector<std::pair<int, std::vector<float>>> five;
   for (int id : {9, 2, 7, 4, 11}) five.emplace_back(id, ramp(0, 30));
   const ObjectRef records = recordsOf({11, 2, 4, 7, 9});
   ToolboxRig rig("SaveAudioStreamTCP", servers(ports), {{"SOURCES", {audio(five)}}, {"SRC_POS", {records}}});
   testing::internal::CaptureStderr();
   testing::internal::CaptureStdout();
   rig.out(0, OUTPUT_SRC_POS);
   const ObjectRef named = rig.out(1, OUTPUT_SRC_POS);
   const std::string connected = testing::internal::GetCapturedStdout();
   EXPECT_EQ(occurrences(testing::internal::GetCapturedStderr(), "SaveAudioStreamTCP : All servers are busy.\n"), 2);
   // Lower ids take lower servers; the input's order is kept.
   const std::vector<std::pair<int, int>> want{{11, 0}, {2, ports[0]}, {4, ports[1]}, {7, ports[2]}, {9, ports[3]}};
   for (std::size_t k = 0; k < want.size(); ++k) {
      const SourceInfo &r = recordAt(named, k);
      EXPECT_EQ(r.source_id, want[k].first);
      EXPECT_EQ(r.port, want[k].second) << "source " << r.source_id;
      EXPECT_EQ(r.host, want[k].second ? "127.0.0.1" : "null");
      EXPECT_TRUE(r.has_host);
      EXPECT_EQ(r.x, 0.5f);
      EXPECT_EQ(r.y, -0.25f);
      EXPECT_EQ(r.z, 0.75f);
      EXPECT_EQ(r.strength, 0.125f);
      EXPECT_EQ(r.age, 3);
      EXPECT_EQ(occurrences(connected, "Mapped sourceId=" + std::to_string(r.source_id) + " "), want[k].second ? 1 : 0);
   }
   EXPECT_FALSE(recordAt(records, 1).has_host) << "the input record changed";
   for (LoopbackServer *s : {&s0, &s1, &s2, &s3}) {
      const int fd = s->accept();
      ASSERT_GE(fd, 0);
      EXPECT_EQ(received(fd, 40).size(), 40u) << "two frames of 10 samples";
   }
}

// A refused server is failed for good; a source gone for more than 30 frames
// frees its server, and when it comes back its stream starts afresh.
TEST(SaveAudioStreamTCPNode, RefusedServerIsNeverRetriedAndStaleStreamsClose) {
   const int refused = refusingPort();
   LoopbackServer s1, s2, s3;
   const std::array<int, 4> ports{refused, s1.port(), s2.port(), s3.port()};
   std::vector<ObjectRef> sources, records;
   for (int f = 0; f < 60; ++f) {
      const bool present = f <= 10 || f >= 50;
      sources.push_back(present ? audio({{1, ramp(f * 4, 4)}}) : audio({}));
      records.push_back(recordsOf(present ? std::vector<int>{1} : std::vector<int>{}));
   }
   ToolboxRig rig("SaveAudioStreamTCP", servers(ports), {{"SOURCES", sources}, {"SRC_POS", records}});
   testing::internal::CaptureStderr();
   const ObjectRef first = rig.out(0, OUTPUT_SRC_POS);
   const std::string failure = testing::internal::GetCapturedStderr();
   EXPECT_EQ(failure, "SaveAudioStream : StreamWriter -> Initialization failed...\n"
                      "SaveAudioStreamTCP : Can't create a stream to server : 127.0.0.1:" +
                          std::to_string(refused) + ". Trying to find another server...\n");
   EXPECT_EQ(recordAt(first, 0).port, ports[1]);
   const int fd = s1.accept();
   ASSERT_GE(fd, 0);
   rig.out(40, OUTPUT_SRC_POS);
   EXPECT_EQ(pcm16Samples(received(fd, 2 * 15)), (std::vector<int>{0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90,
                                                                     99, 108, 117, 126}));
   EXPECT_FALSE(closedByPeer(fd, 100)) << "closed while frame 40 was computed";
   rig.out(41, OUTPUT_SRC_POS);
   EXPECT_TRUE(closedByPeer(fd, 5000));
   // Back at frame 50: server 0 listens now, but is not asked again.
   LoopbackServer late(8, 0, refused);
   testing::internal::CaptureStderr();
   const ObjectRef back = rig.out(50, OUTPUT_SRC_POS);
   EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
   EXPECT_EQ(late.accept(200), -1);
   EXPECT_EQ(recordAt(back, 0).port, ports[1]);
   const int again = s1.accept();
   ASSERT_GE(again, 0);
   // Phase 0 from the new stream's first sample, input sample 200.
   EXPECT_EQ(pcm16Samples(received(again, 4)), (std::vector<int>{600, 609}));
}

// A server that takes the connection but never reads: its source loses whole
// frames, reported, and the document goes on.
TEST(SaveAudioStreamTCPNode, ServerThatDoesNotReadLosesWholeFramesOnly) {
   LoopbackServer slow(8, 4096);
   const std::array<int, 4> ports{slow.port(), refusingPort(), refusingPort(), refusingPort()};
   constexpr int frames = 400, length = 48000;
   std::vector<ObjectRef> sources, records;
   for (int f = 0; f < frames; ++f) {
      sources.push_back(audio({{1, std::vector<float>(length, static_cast<float>(f))}}));
      records.push_back(recordsOf({1}));
   }
   ToolboxRig rig("SaveAudioStreamTCP", servers(ports), {{"SOURCES", sources}, {"SRC_POS", records}});
   testing::internal::CaptureStderr();
   for (int f = 0; f + 1 < frames; ++f) rig.out(f, OUTPUT_SRC_POS);
   const std::string stalled = testing::internal::GetCapturedStderr();
   EXPECT_NE(stalled.find("SaveAudioStreamTCP : Server 127.0.0.1:" + std::to_string(ports[0]) +
                          " does not keep up: dropping frames of sourceId=1\n"),
             std::string::npos)
       << stalled;
   // Once read, the stream holds whole frames, in order: 16000 samples of 3f.
   const int fd = slow.accept();
   ASSERT_GE(fd, 0);
   const std::vector<int> got = pcm16Samples(received(fd, std::string::npos, 1000));
   ASSERT_FALSE(got.empty());
   ASSERT_EQ(got.size() % 16000, 0u);
   int last = -1;
   for (std::size_t k = 0; k < got.size(); k += 16000) {
      EXPECT_GT(got[k], last) << "frame at sample " << k;
      EXPECT_EQ(got[k] % 3, 0);
      EXPECT_EQ(std::count(got.begin() + static_cast<std::ptrdiff_t>(k),
                           got.begin() + static_cast<std::ptrdiff_t>(k + 16000), got[k]),
                16000);
      last = got[k];
   }
   // The queue has room again: every run of losses is summed up, and the
   // frames lost and the frames received make up every frame sent.
   testing::internal::CaptureStderr();
   rig.out(frames - 1, OUTPUT_SRC_POS);
   const std::string told = stalled + testing::internal::GetCapturedStderr();
   const std::regex summary("takes frames again: ([0-9]+) frame\\(s\\) of sourceId=1 dropped\n");
   std::size_t lost = 0, runs = 0;
   for (auto m = std::sregex_iterator(told.begin(), told.end(), summary); m != std::sregex_iterator(); ++m, ++runs)
      lost += std::stoul((*m)[1]);
   EXPECT_EQ(runs, static_cast<std::size_t>(occurrences(told, "does not keep up")));
   EXPECT_GT(lost, 0u);
   EXPECT_EQ(got.size() / 16000 + lost, std::size_t{frames - 1});
}

// A server whose backlog is full does not complete the connection: the
// document goes on while it waits, and the frames queued meanwhile are sent
// once the connection is made.
TEST(SaveAudioStreamTCPNode, ConnectionThatHangsDoesNotHoldTheDocument) {
   LoopbackServer busy(0);
   const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   sockaddr_in a{};
   a.sin_family = AF_INET;
   a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   a.sin_port = htons(static_cast<std::uint16_t>(busy.port()));
   ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
   const std::array<int, 4> ports{busy.port(), refusingPort(), refusingPort(), refusingPort()};
   const OneSource input(1, 12, 6);
   ToolboxRig rig("SaveAudioStreamTCP", servers(ports), {{"SOURCES", input.audio}, {"SRC_POS", input.records}});
   testing::internal::CaptureStdout();
   testing::internal::CaptureStderr();
   for (int f = 0; f < 10; ++f) EXPECT_EQ(recordAt(rig.out(f, OUTPUT_SRC_POS), 0).port, ports[0]) << "frame " << f;
   EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "connected through a full backlog";
   EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
   // Room in the backlog: the client's next attempt gets through.
   ASSERT_GE(busy.accept(), 0);
   const int fd = busy.accept();
   ASSERT_GE(fd, 0);
   EXPECT_EQ(pcm16Samples(received(fd, 2 * 20)),
             (std::vector<int>{0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 99, 108, 117, 126, 135, 144, 153,
                                        162, 171}));
   testing::internal::CaptureStdout();
   rig.out(10, OUTPUT_SRC_POS);
   EXPECT_EQ(testing::internal::GetCapturedStdout(),
             "SaveAudioStreamTCP : Connection successful! Mapped sourceId=1 with server:127.0.0.1:" +
                 std::to_string(ports[0]) + "\n");
   ::close(filler);
}

// A server named by a host name whose lookup does not end holds neither the
// document nor the node's end; a lookup that is answered connects. (Checks
// follow the capture of standard output, where a failure can be seen.)
TEST(SaveAudioStreamTCPNode, AHostNameLookupThatHangsHoldsNeitherTheDocumentNorItsEnd) {
   StalledNames names;
   LoopbackServer server;
   const std::array<int, 4> ports{server.port(), refusingPort(), refusingPort(), refusingPort()};
   ParameterSet params = servers(ports);
   params.add("HOST0", textObject("stalled.invalid"));
   const OneSource input(1, 11, 6);
   const ToolboxRig::Inputs inputs{{"SOURCES", input.audio}, {"SRC_POS", input.records}};
   auto rig = std::make_unique<ToolboxRig>("SaveAudioStreamTCP", params, inputs);
   using Clock = std::chrono::steady_clock;
   testing::internal::CaptureStdout();
   Clock::time_point start = Clock::now();
   std::vector<int> named;
   for (int f = 0; f < 10; ++f) named.push_back(recordAt(rig->out(f, OUTPUT_SRC_POS), 0).port);
   const Clock::duration frames = Clock::now() - start;
   // The end comes while the lookup hangs.
   for (start = Clock::now(); names.calls() == 0 && Clock::now() - start < std::chrono::seconds(15);)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   const int lookups = names.calls();
   start = Clock::now();
   rig.reset();
   const Clock::duration end = Clock::now() - start;
   EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
   EXPECT_EQ(named, std::vector<int>(10, ports[0]));
   EXPECT_LT(frames, std::chrono::seconds(15));
   // Waiting for the lookup, the end would never come.
   EXPECT_LT(end, std::chrono::seconds(15));
   EXPECT_EQ(lookups, 1);

   names.answer();
   testing::internal::CaptureStdout();
   rig = std::make_unique<ToolboxRig>("SaveAudioStreamTCP", params, inputs);
   for (int f = 0; f < 10; ++f) rig->out(f, OUTPUT_SRC_POS);
   std::string told = testing::internal::GetCapturedStdout();
   const int fd = server.accept();
   ASSERT_GE(fd, 0);
   EXPECT_EQ(pcm16Samples(received(fd, 2 * 20)),
             (std::vector<int>{0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 99, 108, 117, 126, 135, 144, 153, 162, 171}));
   testing::internal::CaptureStdout();
   rig->out(10, OUTPUT_SRC_POS);
   told += testing::internal::GetCapturedStdout();
   EXPECT_NE(told.find("Connection successful!"), std::string::npos) << told;
}

// The threads of this process.
int threadCount() {
   const std::filesystem::directory_iterator tasks("/proc/self/task");
   return static_cast<int>(std::distance(begin(tasks), end(tasks)));
}

// Sources that come and go, one after the other, while the name server stays
// silent: the writers they get from server 0 share its one lookup, which
// leaves one thread waiting on the name server, not one per source.
TEST(SaveAudioStreamTCPNode, SourcesThatComeAndGoShareTheirServersLookup) {
   StalledNames names;
   const std::array<int, 4> ports{refusingPort(), refusingPort(), refusingPort(), refusingPort()};
   ParameterSet params = servers(ports);
   params.add("HOST0", textObject("stalled.invalid"));
   // Each source is present for one frame and stale 31 frames later.
   constexpr int sources = 10, span = 32;
   std::vector<ObjectRef> frames, records;
   for (int f = 0; f < sources * span; ++f) {
      const int id = f / span + 1;
      const bool present = f % span == 0;
      frames.push_back(present ? audio({{id, ramp(0, 6)}}) : audio({}));
      records.push_back(recordsOf(present ? std::vector<int>{id} : std::vector<int>{}));
   }
   ToolboxRig rig("SaveAudioStreamTCP", params, {{"SOURCES", frames}, {"SRC_POS", records}});
   const int before = threadCount();
   std::vector<std::string> named;
   for (int f = 0; f < sources * span; ++f) {
      const ObjectRef out = rig.out(f, OUTPUT_SRC_POS);
      if (f % span == 0) named.push_back(recordAt(out, 0).host);
   }
   EXPECT_EQ(named, std::vector<std::string>(sources, "stalled.invalid"));
   EXPECT_EQ(names.calls(), 1);
   // Every source's writer has ended; the lookup still waits.
   EXPECT_EQ(threadCount(), before + 1);
}

TEST(SaveAudioStreamTCPNode, RefusesWrongValuesBeforeSendingAnything) {
   LoopbackServer server;
   const std::array<int, 4> ports{server.port(), refusingPort(), refusingPort(), refusingPort()};
   RCPtr<Vector<ObjectRef>> notRecords(Vector<ObjectRef>::alloc(0));
   notRecords->push_back(floats({1}));
   auto *mixed = new Map<int, ObjectRef>;
   (*mixed)[1] = floats({1, 2, 3});
   (*mixed)[2] = textObject("not audio");
   const struct {
      ObjectRef sources, records;
      std::string type;
   } cases[] = {
       {floats({1}), recordsOf({}), typeid(Map<int, ObjectRef>).name()},
       {audio({}), floats({1}), typeid(Vector<ObjectRef>).name()},
       {audio({{1, {1, 2, 3}}}), notRecords, typeid(SourceInfo).name()},
       {ObjectRef(mixed), recordsOf({1, 2}), typeid(Vector<float>).name()},
   };
   for (const auto &c : cases) {
      ToolboxRig rig("SaveAudioStreamTCP", servers(ports), {{"SOURCES", {c.sources}}, {"SRC_POS", {c.records}}});
      const std::string text = thrownText([&] { rig.out(0, OUTPUT_SRC_POS); });
      EXPECT_NE(text.find("Cast error: Trying to cast ObjectRef"), std::string::npos) << text;
      EXPECT_NE(text.find(") into " + c.type + "\n"), std::string::npos) << text;
   }
   EXPECT_EQ(server.accept(200), -1) << "a refused frame connected";
   expectRefused([&] { ToolboxRig("SaveAudioStreamTCP", servers({1, 2, 3, 70000})); },
                 "PORT3 is 70000, outside 0 to 65535");
}

// Under the runner, each talker of the separation example goes to a server
// of its own.
TEST(SaveAudioStreamTCPDocument, StreamsEachSeparatedTalkerToAServerOfItsOwn) {
   TempDir dir;
   std::filesystem::create_symlink(NORVANE_EXAMPLES_DIR "/talkers8.raw", dir / "talkers8.raw");
   std::array<LoopbackServer, 4> talkers;
   std::string document = fileContents(NORVANE_EXAMPLES_DIR "/separate.n");
   std::string streamer = R"(<Node name="record" type="SaveAudioStreamTCP" x="900" y="160">)";
   for (int i = 0; i < 4; ++i)
      streamer += R"(<Parameter name="HOST)" + std::to_string(i) + R"(" type="string" value="127.0.0.1" />)" +
                  R"(<Parameter name="PORT)" + std::to_string(i) + R"(" type="int" value=")" +
                  std::to_string(talkers[i].port()) + R"(" />)";
   const std::vector<std::pair<std::string, std::string>> edits{
       {R"(<Node name="record" type="SaveWav" x="900" y="160">)", streamer},
       {R"(<Parameter name="BASENAME" type="subnet_param" value="BASENAME" />
    </Node>
    <Link id="3")",
        R"(</Node>
    <Link id="3")"},
       {R"(node="record" terminal="OUTPUT")", R"(node="record" terminal="OUTPUT_SOURCES")"},
   };
   for (const auto &[from, to] : edits) {
      const std::size_t at = document.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      document.replace(at, from.size(), to);
   }
   std::ofstream(dir / "stream.n") << document;
   const DocumentRun run = runRunner(dir / "stream.n", NORVANE_TOOLBOX_ROOT, dir / "");
   ASSERT_EQ(run.exitCode, 0) << run.err;
   EXPECT_EQ(occurrences(run.out, "SaveAudioStreamTCP : Connection successful! Mapped sourceId="), 2) << run.out;
   EXPECT_EQ(run.err.find("SaveAudioStreamTCP"), std::string::npos) << run.err;
   // The two talkers on servers 0 and 1, each more than 30 frames of 256 new
   // samples, decimated by 3; the connections closed at the end of the run.
   for (int i = 0; i < 2; ++i) {
      const int fd = talkers[i].accept();
      ASSERT_GE(fd, 0) << "server " << i;
      const std::string bytes = received(fd, std::string::npos);
      EXPECT_EQ(bytes.size() % 2, 0u);
      EXPECT_GT(bytes.size() / 2, std::size_t{30 * 256 / 3}) << "server " << i;
   }
   for (int i = 2; i < 4; ++i) EXPECT_EQ(talkers[i].accept(0), -1) << "server " << i;
}

}  // namespace
}  // namespace NV
