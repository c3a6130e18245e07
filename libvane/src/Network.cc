/*
 * Runs a graph of nodes as if it were one node. The graph is built first, by adding nodes, linking
 * them and declaring terminals; initialize then checks and prepares it, and getOutput pulls a
 * frame through the node bound to an output. Inner nodes reach the outside through one InputNode,
 * made when the first input is declared. An Iterator instead runs its inner nodes over frames 0,
 * 1, 2 and on for a single outer frame, until its condition turns false, and buffers the last
 * values.
 */
#include "Network.h"

#include <algorithm>
#include <climits>
#include <set>

#include "UINodeRepository.h"
#include "UserException.h"
#include "node_parameters.h"

namespace NV {

std::atomic<bool> &userStopRequest() {
   static std::atomic<bool> requested{false};
   return requested;
}

namespace {

// Runs f; a BaseException that escapes is frozen, so that it no longer points
// at nodes, and thrown on unchanged.
template <class F>
auto frozenOnFailure(F &&f) -> decltype(f()) {
   try {
      return f();
   } catch (BaseException *e) {
      e->freeze();
      // The same pointer travels on, so with networks nested in one another an exception is frozen
      // once at each level it passes.
      throw;
   }
}

}  // namespace

// The node inside a network that stands for the network's inputs: its output
// named after an input terminal answers that input's value.
class Network::InputNode : public Node {
   Network &net;
   std::vector<int> netInput;  // the network's input id, by output id

 public:
   explicit InputNode(Network &owner) : Node(owner.getName() + ":INPUT", ParameterSet()), net(owner) {}

   // Inner inputs declared under one terminal name share one output here and one input of the
   // network. A new id is pushed to netInput just before addOutput, which keeps netInput indexed
   // by output id.
   int terminal(const std::string &inputName) {
      int id = findOutput(inputName);
      if (id >= 0) return id;
      int outer = net.findInput(inputName);
      netInput.push_back(outer >= 0 ? outer : net.addInput(inputName));
      return addOutput(inputName);
   }

   ObjectRef getOutput(int output_id, int count) override { return net.inputValue(netInput[output_id], count); }
   void request(int output_id, const ParameterSet &req) override { net.inputRequest(netInput[output_id], req); }
};

Network::Network(std::string netName, const ParameterSet &params)
    : Node(std::move(netName), params), inputNode(nullptr) {}

Network::~Network() {
   // The network owns its nodes and deletes the latest added first. inputNode is not in nodes, so
   // it is deleted separately, after the nodes that may be linked to it.
   for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) delete *it;
   delete inputNode;
}

Node *Network::addNode(const std::string &type, const std::string &nodeName, const ParameterSet &params,
                       const AbsentParameters &absent) {
   if (byName.count(nodeName))
      throw new GeneralException("Network " + name + " already has a node named " + nodeName, __FILE__, __LINE__);
   _NodeFactory *factory = Node::getFactoryNamed(type);
   if (!factory)
      throw new GeneralException("Unknown node type " + type + " for node " + nodeName, __FILE__, __LINE__);
   Node *node = nullptr;
   try {
      node = factory->Create(nodeName, params);
   } catch (BaseException *e) {
      // A node whose constructor threw is already gone here, so the exception is frozen before
      // anything is added to it.
      e->freeze();
      explainParameterCast(e, nodeName, params, UINodeRepository::Find(type));
      throw explainAbsentParameter(e, absent)->add(
          new GeneralException("Cannot create node " + nodeName + " of type " + type, __FILE__, __LINE__));
   }
   addNode(node);
   // Kept by node name for initialize, which uses both records to explain a parameter that fails
   // only then.
   typeNames[nodeName] = type;
   if (!absent.empty()) absentParameters[nodeName] = absent;
   return node;
}

// Takes ownership even when it fails: a node whose name is taken is deleted, which is why its name
// is copied first for the message.
Node *Network::addNode(Node *node) {
   if (!node) throw new GeneralException("Network " + name + " given no node to add", __FILE__, __LINE__);
   if (!byName.emplace(node->getName(), node).second) {
      std::string taken = node->getName();
      delete node;
      throw new GeneralException("Network " + name + " already has a node named " + taken, __FILE__, __LINE__);
   }
   nodes.push_back(node);
   return node;
}

Node *Network::getNodeNamed(const std::string &nodeName) const {
   auto it = byName.find(nodeName);
   return it == byName.end() ? nullptr : it->second;
}

Node &Network::requireNode(const std::string &nodeName) const {
   Node *node = getNodeNamed(nodeName);
   if (!node) throw new GeneralException("Network " + name + " has no node named " + nodeName, __FILE__, __LINE__);
   return *node;
}

Network::Terminal Network::terminalOf(const std::string &nodeName, const std::string &output) const {
   Node &node = requireNode(nodeName);
   // Names are resolved once, while building, so that getOutput and request follow a pointer and
   // an id with no lookup.
   return Terminal{&node, node.translateOutput(output)};
}

void Network::connect(const std::string &fromNode, const std::string &output, const std::string &toNode,
                      const std::string &input) {
   Node &to = requireNode(toNode);
   to.connectToNode(input, &requireNode(fromNode), output);
}

void Network::declareInput(const std::string &terminal, const std::string &nodeName, const std::string &input) {
   Node &node = requireNode(nodeName);
   int in = node.translateInput(input);
   if (!inputNode) inputNode = new InputNode(*this);
   node.connectToNode(in, inputNode, static_cast<InputNode *>(inputNode)->terminal(terminal));
}

void Network::declareOutput(const std::string &terminal, const std::string &nodeName, const std::string &output) {
   // Resolved before addOutput, so that an unknown node name leaves no unbound output behind.
   Terminal bound = terminalOf(nodeName, output);
   addOutput(terminal);
   outputTerminals.back() = bound;
}

int Network::addOutput(const std::string &outputName) {
   int id = Node::addOutput(outputName);
   outputTerminals.emplace_back();
   return id;
}

void Network::inputRequest(int input_id, const ParameterSet &req) {
   NodeInput &in = inputs[input_id];
   if (in.node) in.node->request(in.outputID, req);
}

ObjectRef Network::getOutput(int output_id, int count) {
   const Terminal &out = outputTerminals[output_id];
   return frozenOnFailure([&] { return out.node->getOutput(out.outputID, count); });
}

void Network::request(int output_id, const ParameterSet &req) {
   frozenOnFailure([&] {
      // The order of the tests matters: hasOutput guards the index into outputTerminals.
      if (!hasOutput(output_id) || !outputTerminals[output_id].node)
         throw_error(true, "request for output " + std::to_string(output_id) + ", which is bound to no node",
                     __FILE__, __LINE__);
      const Terminal &out = outputTerminals[output_id];
      out.node->request(out.outputID, req);
   });
}

// Post-order over the links (a node after everything it reads), reversed. A
// loop of links is entered once, so the order is defined for any graph.
std::vector<Node *> Network::consumersFirst() {
   // The stack holds each node with the position of the next input to follow. If c reads b and b
   // reads a, the walk yields a, b, c, and the reversal gives c, b, a. Since it follows links,
   // inputNode joins the order although it is not in nodes.
   std::vector<Node *> order;
   std::set<Node *> seen;
   std::vector<std::pair<Node *, std::size_t>> stack;
   for (Node *start : nodes) {
      if (!seen.insert(start).second) continue;
      stack.emplace_back(start, 0);
      while (!stack.empty()) {
         Node *node = stack.back().first;
         // Copied and advanced before anything is pushed, since growing the vector may move its
         // elements.
         std::size_t next = stack.back().second++;
         std::vector<NodeInput> &ins = node->getInputs();
         if (next < ins.size()) {
            Node *up = ins[next].node;
            // Marked as seen when pushed, not when finished, which is what stops a loop of links
            // from being entered again.
            if (up && seen.insert(up).second) stack.emplace_back(up, 0);
         } else {
            order.push_back(node);
            stack.pop_back();
         }
      }
   }
   std::reverse(order.begin(), order.end());
   return order;
}

void Network::initialize() {
   frozenOnFailure([&] {
      Node::initialize();
      // A network's own inputs are fed from outside: one run alone has none.
      verifyConnect();
      for (std::size_t k = 0; k < outputTerminals.size(); k++)
         rt_assert(outputTerminals[k].node != nullptr, "output " + outputNames[k] + " is bound to no node",
                   __FILE__, __LINE__);
      // Every link is checked before any node is initialised. Consumers then go first, so that the
      // requests they send while initialising reach a node before it sizes its own buffers, as
      // BufferedNode does.
      for (Node *node : nodes) node->verifyConnect();
      // A node that reads its parameters here says which one is wrong; the
      // network adds which node that is.
      for (Node *node : consumersFirst()) try {
            node->initialize();
         } catch (BaseException *e) {
            const auto type = typeNames.find(node->getName());
            explainParameterCast(e, node->getName(), node->getParameters(),
                                 type == typeNames.end() ? nullptr : UINodeRepository::Find(type->second));
            if (const auto absent = absentParameters.find(node->getName()); absent != absentParameters.end())
               e = explainAbsentParameter(e, absent->second);
            throw e->add(new GeneralException("Node " + node->getName() + " of network " + name +
                                                  " could not be initialised",
                                              __FILE__, __LINE__));
         }
   });
}

// Separate from reset because Iterator::iterate restarts the inner nodes between outer frames
// while keeping its buffered outputs, which Iterator::reset would clear.
void Network::resetNodes() {
   for (Node *node : nodes) node->reset();
}

void Network::reset() {
   frozenOnFailure([&] {
      Node::reset();
      resetNodes();
   });
}

void Network::stop() {
   frozenOnFailure([&] {
      for (Node *node : nodes) node->stop();
   });
}

void Network::cleanupNotify() {
   frozenOnFailure([&] {
      for (Node *node : nodes) node->cleanupNotify();
   });
}

Iterator::Iterator(std::string netName, const ParameterSet &params)
    : Network(std::move(netName), params), outerCount(0), innerUsed(false) {}

void Iterator::declareCondition(const std::string &nodeName, const std::string &output) {
   if (condition.node)
      throw new GeneralException("Iterator " + name + " already has a condition", __FILE__, __LINE__);
   condition = terminalOf(nodeName, output);
}

int Iterator::addOutput(const std::string &outputName) {
   int id = Network::addOutput(outputName);
   outputCache.emplace_back();
   return id;
}

// Unlike Network::request, this does not forward to the inner node: the reach counts outer frames,
// while inner nodes count iterations. It widens the iterator's own buffers and asks the outer
// inputs for as much.
void Iterator::request(int output_id, const ParameterSet &req) {
   frozenOnFailure([&] {
      if (!hasOutput(output_id))
         throw_error(true, "request for output " + std::to_string(output_id) + ", which does not exist",
                     __FILE__, __LINE__);
      if (mergeRequest(*this, outputCache[output_id], req)) requestInputs(*this, outputCache, {});
   });
}

void Iterator::initialize() {
   frozenOnFailure([&] {
      rt_assert(condition.node != nullptr, "an iterator needs a condition terminal", __FILE__, __LINE__);
      Network::initialize();
      requestInputs(*this, outputCache, {});
      sizeBuffers(*this, outputCache);
   });
   innerUsed = false;
}

void Iterator::reset() {
   Network::reset();
   clearBuffers(outputCache);
   innerUsed = false;
}

ObjectRef Iterator::getOutput(int output_id, int count) {
   return frozenOnFailure([&] {
      Buffer &out = *outputCache[output_id].buffer;
      // One run stores the values of all outputs for this frame, so reading another output at the
      // same count finds its value while its buffer still holds it.
      if (!out.isValid(count)) iterate(count);
      return out.get(count);
   });
}

// With a condition true at 0 and 1 and false at 2, the outputs are read at 0 and 1 and the values
// of 1 are kept. A condition false at once leaves nilObject in every output.
void Iterator::iterate(int count) {
   if (innerUsed) resetNodes();
   // Set before the loop, so that a run cut short by an exception also makes the next one reset
   // the inner nodes.
   innerUsed = true;
   outerCount = count;
   lastValues.assign(outputTerminals.size(), nilObject);
   for (int i = 0;; i++) {
      if (userStopRequest()) throw new UserException;
      if (!dereference_cast<bool>(condition.node->getOutput(condition.outputID, i))) break;
      for (std::size_t k = 0; k < outputTerminals.size(); k++)
         lastValues[k] = outputTerminals[k].node->getOutput(outputTerminals[k].outputID, i);
      // Tested before i++, which would overflow; INT_MAX itself is still run as a frame.
      if (i == INT_MAX) throw_error(true, "the condition stayed true for every frame number", __FILE__, __LINE__);
   }
   // Stored only after the loop has ended, so a run that throws writes nothing to the buffers.
   for (std::size_t k = 0; k < outputTerminals.size(); k++) (*outputCache[k].buffer)[count] = lastValues[k];
}

}  // namespace NV
