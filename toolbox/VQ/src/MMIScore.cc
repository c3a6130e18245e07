/*
 * Sends each incoming frame through a decision tree and emits the number that the tree's belongs
 * returns, wrapped as an int object. The work happens on demand in getOutput, which remembers just
 * the latest count and its result. Both initialize and reset drop that memory, so a new run is not
 * answered from an old one.
 */
#include "Cell.h"
#include "Node.h"
#include "Vector.h"
#include "net_types.h"
#include "node_refusal.h"

namespace NV {

// The leaf number of each frame in a class-entropy decision tree.
class MMIScore : public Node {
   int outputID;
   int mmiID;
   int framesID;
   int cachedCount = -1;
   ObjectRef cached;

 public:
   MMIScore(std::string nodeName, const ParameterSet &params) : Node(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      mmiID = addInput("MMI");
      framesID = addInput("FRAMES");
   }

   void initialize() override {
      cachedCount = -1;
      Node::initialize();
   }

   void reset() override {
      cachedCount = -1;
      Node::reset();
   }

   ObjectRef getOutput(int output_id, int count) override {
      if (output_id != outputID) refuseFor(*this, "MMIScore: Unknown output id");
      if (count == cachedCount) return cached;
      FrameInProgress computing(*this, outputID, count);
      ObjectRef frameRef = getInput(framesID, count);
      ObjectRef mmiRef = getInput(mmiID, count);
      const Vector<float> &frame = object_cast<Vector<float>>(frameRef);
      const Cell &mmi = object_cast<Cell>(mmiRef);
      // A negative dimension counts as zero here, since its cast to size_t would otherwise become
      // huge and refuse every frame.
      if (frame.size() < static_cast<std::size_t>(std::max(mmi.getDimension(), 0)))
         refuseFor(*this, "Frame shorter than the tree's dimension");
      cached = ObjectRef(NetCType<int>::alloc(mmi.belongs(frame.data())));
      // The count changes only once cached holds the new result, so a throw on the way leaves the
      // older pair matched.
      cachedCount = count;
      return cached;
   }
};

static int dummy_initializer_forMMIScore =
    Node::addFactory("MMIScore", new NodeFactory<MMIScore>("MMIScore")) + Node::addXPM("MMIScore", nullptr);

}  // namespace NV
