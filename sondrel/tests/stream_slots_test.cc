// The choice of a server for each source's stream, with fake streams.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "nvtest.h"
#include "stream_slots.h"

using namespace NV;
using namespace NV::test;
using State = SourceStream::State;

namespace {

// How the fake server at a port behaves, and what it was sent.
struct Server {
   // The defaults describe a server that connects at once and takes frames, so a test sets just
   // what differs.
   State connect = State::Connected;  // what waitConnected answers
   State later = State::Connected;  // what state() answers after that
   // While set, push refuses and frames is not counted up.
   bool full = false;
   int opened = 0;
   int frames = 0;
};

// Holds a reference, not a copy, so a test can change how a server behaves after its stream is
// opened, and the counts outlive a closed stream.
class FakeStream : public SourceStream {
   Server &server;

 public:
   explicit FakeStream(Server &s) : server(s) { ++server.opened; }
   State state() const override { return server.later; }
   State waitConnected(std::chrono::milliseconds) override { return server.connect; }
   bool push(std::span<const float>) override {
      if (server.full) return false;
      ++server.frames;
      return true;
   }
};

struct Rig {
   // Declared before slots, so it is destroyed after it: open streams refer to these entries. A
   // map keeps its entries in place when others are added, so those references stay valid.
   std::map<int, Server> fakes;  // by port
   std::ostringstream out, err;
   StreamSlots slots;

   // The factory picks the fake by port alone; a port no test has set up gets a default Server
   // from the map. It captures this, so a Rig must stay where it was built.
   Rig()
       : slots({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}},
               [this](const std::string &, int port) { return std::make_unique<FakeStream>(fakes[port]); }, out,
               err) {}

   // Gives 0 for a source without a server, which no configured port uses.
   int portOf(int id) const {
      const StreamSlots::Server *s = slots.serverOf(id);
      return s ? s->port : 0;
   }
   // Plays one input frame in the order settle, send, closeStale. With no ids it still settles and
   // ages the sources that are absent.
   void frame(const std::vector<int> &ids, int count) {
      const float samples[3] = {};
      slots.settle();
      for (int id : ids) slots.send(id, samples, count);
      slots.closeStale(count);
   }
};

}  // namespace

TEST(StreamSlots, SourcesTakeTheFirstFreeServersAndAFifthIsTurnedAway) {
   Rig rig;
   rig.frame({10, 11, 12, 13, 14}, 0);
   EXPECT_EQ((std::vector<int>{rig.portOf(10), rig.portOf(11), rig.portOf(12), rig.portOf(13), rig.portOf(14)}),
             (std::vector<int>{1, 2, 3, 4, 0}));
   EXPECT_EQ(occurrences(rig.out.str(), "Connection successful! Mapped sourceId="), 4);
   EXPECT_NE(rig.out.str().find("Mapped sourceId=12 with server:c:3\n"), std::string::npos) << rig.out.str();
   EXPECT_EQ(rig.err.str(), "SaveAudioStreamTCP : All servers are busy.\n");
   // A source keeps its server: nothing is opened again.
   rig.frame({10, 11, 12, 13}, 1);
   for (int port = 1; port <= 4; ++port) EXPECT_EQ(rig.fakes[port].opened, 1) << port;
   // Counts 0 and 1 both reached server 1, so the frame that opens a stream is pushed as well.
   EXPECT_EQ(rig.fakes[1].frames, 2);
}

TEST(StreamSlots, FailedServersAreNeverTriedAgain) {
   Rig rig;
   rig.fakes[1].connect = rig.fakes[1].later = State::Failed;
   // Server 2 is still connecting after the wait, then fails in the background.
   rig.fakes[2].connect = State::Connecting;
   // Set before the first frame, yet source 7 is expected to hold server 2 through frame 0 and to
   // move on in frame 1.
   rig.fakes[2].later = State::Failed;
   rig.frame({7}, 0);
   EXPECT_EQ(rig.portOf(7), 2);
   EXPECT_EQ(rig.err.str(), "SaveAudioStream : StreamWriter -> Initialization failed...\n"
                            "SaveAudioStreamTCP : Can't create a stream to server : a:1. Trying to find another "
                            "server...\n");
   rig.frame({7}, 1);
   EXPECT_EQ(rig.portOf(7), 3);
   EXPECT_NE(rig.err.str().find("Can't create a stream to server : b:2."), std::string::npos) << rig.err.str();
   // Freed by a stale source, server 3 goes to the next new source; 1 and 2 never.
   rig.frame({}, 1 + StreamSlots::staleFrames + 1);
   // Source 7 was last sent at count 1, so the empty frame above came staleFrames + 1 later, just
   // past the limit, and freed server 3.
   rig.frame({8}, 40);
   EXPECT_EQ(rig.portOf(8), 3);
   EXPECT_EQ(rig.fakes[1].opened, 1);
   EXPECT_EQ(rig.fakes[2].opened, 1);
}

TEST(StreamSlots, AbsentSourcesKeepTheirServerForStaleFramesOnly) {
   Rig rig;
   rig.frame({5, 6}, 0);
   // Source 5 was last sent at count 0: a gap of exactly staleFrames still keeps its server, one
   // more loses it.
   rig.frame({6}, StreamSlots::staleFrames);
   EXPECT_EQ(rig.portOf(5), 1);
   rig.frame({6}, StreamSlots::staleFrames + 1);
   EXPECT_EQ(rig.portOf(5), 0);
   // The new source 9 is sent first and takes the freed server 1, while 6 stays on 2.
   rig.frame({9, 6}, StreamSlots::staleFrames + 2);
   EXPECT_EQ(rig.portOf(9), 1);
   EXPECT_EQ(rig.portOf(6), 2);
}

TEST(StreamSlots, AServerThatDoesNotKeepUpIsToldOnceAndCountedWhenItTakesFramesAgain) {
   Rig rig;
   rig.frame({3}, 0);
   rig.fakes[1].full = true;
   for (int count = 1; count <= 3; ++count) rig.frame({3}, count);
   rig.fakes[1].full = false;
   rig.frame({3}, 4);
   // Three refused frames give a single warning; the total comes with the first frame taken again.
   EXPECT_EQ(rig.err.str(), "SaveAudioStreamTCP : Server a:1 does not keep up: dropping frames of sourceId=3\n"
                            "SaveAudioStreamTCP : Server a:1 takes frames again: 3 frame(s) of sourceId=3 dropped\n");
   // The frames at counts 0 and 4; the three refused in between are lost, not sent later.
   EXPECT_EQ(rig.fakes[1].frames, 2);
}
