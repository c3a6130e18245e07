#ifndef NV_NETWORK_H
#define NV_NETWORK_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "BufferedNode.h"
#include "node_parameters.h"

namespace NV {

// A frame is pulled by nested calls, a level or two for every node it passes.
// UIDocument::build refuses a network that passes a frame through more nodes
// in a row than this, and a thread that runs documents needs
// documentStackBytes of stack to run the longest it accepts.
inline constexpr std::size_t maxChainLength = 100000;
inline constexpr std::size_t documentStackBytes = std::size_t{512} << 20;

// A network of nodes, itself a node: a runnable program, or a sub-network
// inside another network.
//
// Building (every refusal is a BaseException* naming what was refused; the
// network is left as it was unless said otherwise):
//   addNode(type, name, params, absent)
//                                 makes a node through the factory registered
//                                 under type; an unknown type, a taken name or
//                                 a failing constructor is refused. absent says
//                                 why parameters have no value, for a refusal
//                                 of one of them now or in initialize().
//   addNode(node)                 adds a node made elsewhere (a sub-network);
//                                 the network owns it from then on, and deletes
//                                 it at once when the name is taken.
//   connect(from, output, to, input)
//                                 feeds input of node to from output of node
//                                 from; an unknown node or terminal and an input
//                                 already fed are refused.
//   declareInput(terminal, node, input)
//                                 feeds input of node from the network's input
//                                 terminal; several inner inputs may share one.
//                                 The first declaration makes the input node.
//                                 An input already fed is refused after the
//                                 terminal is made.
//   declareOutput(terminal, node, output)
//                                 makes output of node the network's output
//                                 terminal; output ids follow declaration order.
// Outside, the network's terminals are its inputs and outputs as a node:
// connect it to other nodes by those names, like any node.
//
// Running, in this order:
//   request(output, {"LOOKAHEAD", "LOOKBACK"})  for each output used (the
//                                 runner may pass an empty set);
//   initialize()                  checks that every output terminal is bound
//                                 and every input, the network's own ones
//                                 included, connected, then initialises
//                                 the nodes, every consumer before the nodes it
//                                 reads (a node may send requests upstream from
//                                 its initialize); buffers are sized then;
//   getOutput(output, count)      the value of an output terminal at a frame;
//   reset()                       back to the start of the stream;
//   stop(), cleanupNotify()       passed to every node when the run ends.
// Exceptions pass through unchanged, frozen (Node pointers dropped) so they may
// be printed after the network is deleted.
//
// A main network must not have an input node: getInputNode() answers it, null
// when there is none.
class Network : public Node {
 public:
   Network(std::string netName, const ParameterSet &params);
   ~Network() override;
   Network(const Network &) = delete;
   Network &operator=(const Network &) = delete;

   Node *addNode(const std::string &type, const std::string &nodeName, const ParameterSet &params,
                 const AbsentParameters &absent = {});
   Node *addNode(Node *node);
   void connect(const std::string &fromNode, const std::string &output, const std::string &toNode,
                const std::string &input);
   void declareInput(const std::string &terminal, const std::string &nodeName, const std::string &input);
   void declareOutput(const std::string &terminal, const std::string &nodeName, const std::string &output);

   // Null when the network has no node of that name.
   Node *getNodeNamed(const std::string &nodeName) const;
   // The nodes, in the order they were added (the input node is not one).
   const std::vector<Node *> &getNodes() const { return nodes; }
   Node *getInputNode() const { return inputNode; }

   int addOutput(const std::string &outputName) override;
   ObjectRef getOutput(int output_id, int count) override;
   void request(int output_id, const ParameterSet &req) override;
   void initialize() override;
   void reset() override;
   void stop() override;
   void cleanupNotify() override;

 protected:
   struct Terminal {
      Node *node = nullptr;
      int outputID = 0;
   };
   std::vector<Terminal> outputTerminals;

   Node &requireNode(const std::string &nodeName) const;
   Terminal terminalOf(const std::string &nodeName, const std::string &output) const;
   void resetNodes();

   // What the input node answers for the network's input input_id.
   virtual ObjectRef inputValue(int input_id, int count) { return getInput(input_id, count); }
   // Where a request that reaches the input node goes: outside, unchanged.
   virtual void inputRequest(int input_id, const ParameterSet &req);

 private:
   class InputNode;

   std::vector<Node *> nodes;
   std::map<std::string, Node *> byName;
   // The type each node was made as, by name, for explaining its failures.
   std::map<std::string, std::string> typeNames;
   // Why a node's parameters have no value, by node name, for the same.
   std::map<std::string, AbsentParameters> absentParameters;
   Node *inputNode;  // an InputNode, made by the first declareInput

   std::vector<Node *> consumersFirst();
};

// A network that loops. Asked for frame c, it restarts its inner nodes and,
// for i = 0, 1, ...: pulls its condition terminal at frame i and stops when it
// is false, else pulls every output terminal at frame i. Its output at c is
// each output terminal's value at the last i whose condition was true, nil
// when there was none. Inner nodes that read its inputs see frame c. Outside
// it keeps its frames like a buffered node, so a frame is looped once.
//
// Build it as a Network, plus declareCondition(node, output), whose output
// must give bool values.
class Iterator : public Network {
 public:
   Iterator(std::string netName, const ParameterSet &params);

   void declareCondition(const std::string &nodeName, const std::string &output);

   int addOutput(const std::string &outputName) override;
   ObjectRef getOutput(int output_id, int count) override;
   void request(int output_id, const ParameterSet &req) override;
   void initialize() override;
   void reset() override;

 protected:
   ObjectRef inputValue(int input_id, int) override { return getInput(input_id, outerCount); }
   // Inner frames are all outer frame c: inner requests mean nothing outside.
   void inputRequest(int, const ParameterSet &) override {}

 private:
   Terminal condition;
   std::vector<OutputCacheInfo> outputCache;
   std::vector<ObjectRef> lastValues;
   int outerCount;
   bool innerUsed;

   void iterate(int count);
};

}  // namespace NV

#endif
