#ifndef NV_UI_PROBE_LINK_NODE_H
#define NV_UI_PROBE_LINK_NODE_H

#include <string>
#include <vector>

#include "BufferedNode.h"
#include "UIProbeLink.h"

namespace NV {

// The node that a network built from a document puts on each of the
// document's links, between the producer's output (its INPUT) and the
// consumer's input (its OUTPUT). Values, requests, look-ahead and look-back
// pass through unchanged. The first time a frame's value passes, it goes to
// the link's observers with the frame count; a frame read again, by the same
// consumer or by several readers of a sub-network's input, is not delivered
// again. Inside an iterator the counts are the inner ones, from 0 again on
// every outer frame.
//
// While it exists the link is in the dictionary it was given. Deleting the
// document before the network stops the delivery; the node still passes
// values.
class UIProbeLinkNode : public Node {
 public:
   UIProbeLinkNode(std::string nodeName, UIProbeLink *link, ProbeDictionary &dictionary);
   ~UIProbeLinkNode() override;
   UIProbeLinkNode(const UIProbeLinkNode &) = delete;
   UIProbeLinkNode &operator=(const UIProbeLinkNode &) = delete;

   ObjectRef getOutput(int output_id, int count) override;
   void request(int output_id, const ParameterSet &req) override;
   void initialize() override;
   void reset() override;

 private:
   friend class UIProbeLink;

   // Whether the frame passes for the first time; marks it passed.
   bool firstPass(int count);
   // Sizes the record of passed frames to the consumers' reach, keeping it.
   void fitWindow();

   UIProbeLink *link;  // null once the link is gone
   OutputCacheInfo reach;
   // The frames that have passed, by count modulo a span that covers the reach.
   std::vector<int> passed;
};

}  // namespace NV

#endif
