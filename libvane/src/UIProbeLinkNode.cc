/*
 * Hands its one input on unchanged and, the first time a frame is pulled, tells the observers of
 * the watched link about its value. The frames already reported are held in passed, a ring indexed
 * by the low bits of the frame number; request() refits it when a request changes reach, and
 * initialize() and reset() empty it.
 */
#include "UIProbeLinkNode.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace NV {

namespace {

constexpr int noFrame = INT_MIN;

// Spans are powers of two, so that finding a slot costs no division.
std::size_t slotOf(int count, std::size_t span) { return static_cast<unsigned>(count) & (span - 1); }

}  // namespace

UIProbeLinkNode::UIProbeLinkNode(std::string nodeName, UIProbeLink *watched, ProbeDictionary &dictionary)
    : Node(std::move(nodeName), ParameterSet()), link(watched) {
   addInput("INPUT");
   addOutput("OUTPUT");
   fitWindow();
   link->attach(this, dictionary);
}

UIProbeLinkNode::~UIProbeLinkNode() { UIProbeLink::detach(this); }

bool UIProbeLinkNode::firstPass(int count) {
   int &slot = passed[slotOf(count, passed.size())];
   if (slot == count) return false;
   slot = count;
   return true;
}

void UIProbeLinkNode::fitWindow() {
   std::vector<int> wider(std::bit_ceil(static_cast<std::size_t>(bufferSize(reach))), noFrame);
   for (int frame : passed) {
      // noFrame itself maps to slot 0, since the low bits of INT_MIN are clear; the max keeps it
      // from wiping a real frame there.
      int &slot = wider[slotOf(frame, wider.size())];
      slot = std::max(slot, frame);
   }
   passed.swap(wider);
}

ObjectRef UIProbeLinkNode::getOutput(int, int count) {
   ObjectRef value = getInput(0, count);
   if (firstPass(count))
      if (UIProbeLink *watched = link) watched->notifyObservers(value, count);
   return value;
}

void UIProbeLinkNode::request(int output_id, const ParameterSet &req) {
   if (mergeRequest(*this, reach, req)) fitWindow();
   Node::request(output_id, req);
}

void UIProbeLinkNode::initialize() {
   Node::initialize();
   reset();
}

void UIProbeLinkNode::reset() {
   Node::reset();
   std::fill(passed.begin(), passed.end(), noFrame);
}

}  // namespace NV
