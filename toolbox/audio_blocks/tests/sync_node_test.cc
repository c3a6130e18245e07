#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "node_rig.h"

using namespace NV;
using namespace NV::test;

namespace {

// An upstream node that answers one object per frame number and records
// the frames asked for and the requests it receives.
class RecordingSource : public Node {
 public:
   std::vector<int> asked;
   std::vector<std::string> requests;  // "LOOKAHEAD 4", "LOOKBACK 1", ...
   std::vector<ObjectRef> values;

   RecordingSource() : Node("source", ParameterSet()) {
      addOutput("OUTPUT");
      for (int i = 0; i < 20; ++i) values.push_back(intObject(i));
   }
   ObjectRef getOutput(int, int count) override {
      asked.push_back(count);
      return values.at(static_cast<std::size_t>(count));
   }
   void request(int, const ParameterSet &req) override {
      std::string text;
      for (const auto &[key, value] : req)
         text += (text.empty() ? "" : " ") + key + " " + std::to_string(dereference_cast<int>(value.first));
      requests.push_back(text);
   }
};

// A Sync node of the given RATIO reading a RecordingSource.
struct SyncRig {
   RecordingSource source;
   std::unique_ptr<Node> sync;

   explicit SyncRig(float ratio) {
      toolboxTypes();
      sync.reset(Node::getFactoryNamed("Sync")->Create("node", parameters({{"RATIO", floatObject(ratio)}})));
      sync->connectToNode(0, &source, 0);
   }
};

}  // namespace

TEST(Sync, OutputFrameKIsTheInputFrameNearestRatioTimesK) {
   const struct {
      float ratio;
      std::vector<int> frames;
   } cases[] = {
       {1.0f, {0, 1, 2, 3, 4}}, {0.5f, {0, 1, 1, 2, 2}},  // halves round up
       {2.0f, {0, 2, 4, 6, 8}}, {0.3f, {0, 0, 1, 1, 1}}, {1.5f, {0, 2, 3, 5, 6}},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.ratio);
      SyncRig rig(c.ratio);
      for (int k = 0; k < 5; ++k) {
         ObjectRef value = rig.sync->getOutput(0, k);
         // The same object, not a copy.
         EXPECT_EQ(value.get(),
                   rig.source.values[static_cast<std::size_t>(c.frames[static_cast<std::size_t>(k)])].get());
      }
      EXPECT_EQ(rig.source.asked, c.frames);
   }
}

TEST(Sync, RescalesRequestsOnTheirWayUpstream) {
   const struct {
      float ratio;
      ParameterSet req;
      std::vector<std::string> reaching;
   } cases[] = {
       {1.5f, intParameters({{"LOOKAHEAD", 2}}), {"LOOKAHEAD 4", "LOOKAHEAD 2"}},
       {0.3f, intParameters({{"LOOKBACK", 1}}), {"LOOKBACK 1", "LOOKBACK 1"}},
       {2.0f,
        intParameters({{"LOOKAHEAD", 3}, {"LOOKBACK", 2}}),
        {"LOOKAHEAD 7", "LOOKBACK 5", "LOOKAHEAD 3 LOOKBACK 2"}},
       {4.0f, intParameters({}), {""}},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.ratio);
      SyncRig rig(c.ratio);
      rig.sync->request(0, c.req);
      EXPECT_EQ(rig.source.requests, c.reaching);
   }
   // initialize asks for floor(RATIO) frames ahead.
   for (const auto &[ratio, ahead] : {std::pair{2.7f, "LOOKAHEAD 2"}, std::pair{0.5f, "LOOKAHEAD 0"}}) {
      SyncRig rig(ratio);
      rig.sync->initialize();
      EXPECT_EQ(rig.source.requests, std::vector<std::string>{ahead});
   }
}

// A frame number or a reach that int cannot hold is refused rather than
// converted.
TEST(Sync, RefusesRatiosBeyondInt) {
   expectRefused([] { SyncRig rig(std::numeric_limits<float>::quiet_NaN()); }, "RATIO must be finite");
   SyncRig rig(1e30f);
   EXPECT_EQ(rig.sync->getOutput(0, 0).get(), rig.source.values[0].get());
   expectRefused([&] { rig.sync->getOutput(0, 1); }, "Frame out of range for RATIO");
   expectRefused([&] { rig.sync->request(0, intParameters({{"LOOKAHEAD", 1}})); }, "LOOKAHEAD out of range for RATIO");
}

// In a network, a consumer reading around its frame makes a buffered input
// keep the frames that the rescaled numbers reach.
TEST(Sync, BufferedInputKeepsTheRescaledReach) {
   toolboxTypes();
   Network net("MAIN", ParameterSet());
   net.addNode(new FrameSource("source", framed(std::vector<float>(64, 1.0f), 1)));
   net.addNode("Gain", "gain", parameters({{"GAIN", floatObject(2.0f)}}));
   net.addNode("Sync", "sync", parameters({{"RATIO", floatObject(3.0f)}}));
   net.addNode("PackFrames", "pack",
               parameters({{"LENGTH", intObject(1)}, {"FRONT", intObject(1)}, {"BACK", intObject(2)}}));
   net.connect("source", "OUTPUT", "gain", "INPUT");
   net.connect("gain", "OUTPUT", "sync", "INPUT");
   net.connect("sync", "OUTPUT", "pack", "INPUT");
   net.declareOutput("OUTPUT", "pack", "OUTPUT");
   net.request(0, ParameterSet());
   net.initialize();
   // Frame 4 reads sync frames 2 to 5, gain frames 6 to 15: all must still
   // be there when the oldest is read after the newest.
   for (int k = 0; k < 8; ++k)
      EXPECT_EQ(floatsOf(net.getOutput(0, k)), (std::vector<float>{k >= 2 ? 2.0f : 0.0f, k >= 1 ? 2.0f : 0.0f, 2, 2}))
          << k;
}

// Fed by its own output, a Sync whose RATIO is below 1 comes back to the
// frame it is presenting: refused by name rather than recursing without end.
// Its rescaled requests, which grow or settle round such a loop, are refused
// by name too.
TEST(Sync, ALoopBackToItselfIsRefusedNamingTheNode) {
   EXPECT_NE(selfFedFailure("Sync", parameters({{"RATIO", floatObject(0.5f)}}), 3)
                 .find("Node node: frame 1 of output OUTPUT depends on itself"),
             std::string::npos);
   for (const float ratio : {0.5f, 1.0f, 2.0f}) {
      std::unique_ptr<Node> sync(Node::getFactoryNamed("Sync")->Create("node", parameters({{"RATIO", floatObject(ratio)}})));
      sync->connectToNode(0, sync.get(), 0);
      EXPECT_NE(thrownText([&] { sync->request(0, intParameters({{"LOOKAHEAD", 0}, {"LOOKBACK", 0}})); })
                    .find("Node node: "),
                std::string::npos)
          << ratio;
   }
}
