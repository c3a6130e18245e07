/*
 * Holds the process-wide registry of node types and the behaviour common to nodes: named inputs
 * and outputs, the links between them, the passing on of requests and the raising of errors. Slots
 * are declared first, then linked through connectToNode, and verifyConnect finds an input left
 * open. A slot's ID is its position in its vector, and slots are only appended here, so an ID
 * handed out keeps its meaning. Errors leave as pointers to heap exceptions.
 */
#include <mutex>
#include <shared_mutex>

#include "Node.h"
#include "node_parameters.h"
#include "set_for_scope.h"

namespace NV {

namespace {

// The node type registry. Never freed: plug-ins register from static
// initialisers and may outlive this library's statics.
struct NodeTypes {
   std::shared_mutex mutex;
   std::map<std::string, _NodeFactory *> factories;
   // The factory map sorts by name, so the order in which types arrived has to be kept apart.
   std::vector<std::string> registrationOrder;
   std::map<std::string, char **> pictures;
};

NodeTypes &nodeTypes() {
   // Built on first call, so a plug-in's static initialiser finds the registry ready whichever
   // library is initialised first.
   static auto *types = new NodeTypes;
   return *types;
}

}  // namespace

ObjectRef ParameterSet::get(std::string name) const {
   auto it = find(name);
   // The wording must come from missingParameterText, since explainAbsentParameter recognises this
   // error by comparing the whole message.
   if (it == end()) throw new GeneralException(missingParameterText(name), __FILE__, __LINE__);
   return it->second.first;
}

Node::Node(std::string nodeName, const ParameterSet &params) : name(std::move(nodeName)), parameters(params) {}

int Node::findInput(const std::string &inputName) const {
   for (std::size_t i = 0; i < inputs.size(); i++)
      if (inputs[i].name == inputName) return static_cast<int>(i);
   return -1;
}

int Node::findOutput(const std::string &outputName) const {
   for (std::size_t i = 0; i < outputNames.size(); i++)
      if (outputNames[i] == outputName) return static_cast<int>(i);
   return -1;
}

// The ID is the index of the new name: the first output gets 0, the second 1. A repeated name
// throws before the list is changed.
int Node::addOutput(const std::string &outputName) {
   if (findOutput(outputName) >= 0)
      throw new GeneralException("Node " + name + " declares output " + outputName + " twice", __FILE__,
                                 __LINE__);
   outputNames.push_back(outputName);
   return static_cast<int>(outputNames.size()) - 1;
}

int Node::addInput(const std::string &inputName) {
   if (findInput(inputName) >= 0)
      throw new GeneralException("Node " + name + " declares input " + inputName + " twice", __FILE__,
                                 __LINE__);
   inputs.emplace_back(inputName);
   return static_cast<int>(inputs.size()) - 1;
}

int Node::translateInput(const std::string &inputName) {
   int id = findInput(inputName);
   if (id < 0)
      throw new GeneralException("Node " + name + " has no input named " + inputName, __FILE__, __LINE__);
   return id;
}

int Node::translateOutput(const std::string &outputName) {
   int id = findOutput(outputName);
   if (id < 0)
      throw new GeneralException("Node " + name + " has no output named " + outputName, __FILE__, __LINE__);
   return id;
}

// Every check comes before the two assignments, so a refused link leaves the input as it was. An
// input takes one link only, while nothing is recorded on inputNode, whose output may feed several
// inputs.
void Node::connectToNode(int in, Node *inputNode, int out) {
   if (in < 0 || in >= static_cast<int>(inputs.size()))
      throw new GeneralException("Node " + name + " has no input " + std::to_string(in), __FILE__, __LINE__);
   NodeInput &input = inputs[in];
   if (!inputNode)
      throw new GeneralException("Input " + input.name + " of node " + name + " connected to no node", __FILE__,
                                 __LINE__);
   if (!inputNode->hasOutput(out))
      throw new GeneralException("Node " + inputNode->getName() + " has no output " + std::to_string(out),
                                 __FILE__, __LINE__);
   if (input.node)
      throw new GeneralException("Input " + input.name + " of node " + name + " is already connected",
                                 __FILE__, __LINE__);
   input.node = inputNode;
   input.outputID = out;
}

void Node::connectToNode(std::string in, Node *inputNode, std::string out) {
   // This test cannot be left to the other overload, because the output name is translated by
   // calling inputNode first.
   if (!inputNode)
      throw new GeneralException("Input " + in + " of node " + name + " connected to no node", __FILE__,
                                 __LINE__);
   connectToNode(translateInput(in), inputNode, inputNode->translateOutput(out));
}

void Node::verifyConnect() {
   for (const NodeInput &in : inputs)
      if (!in.node) throw_error(true, "input " + in.name + " is not connected", __FILE__, __LINE__);
}

void Node::rt_assert(bool cond, std::string message, const char *file, int line) {
   if (!cond) throw_error(true, std::move(message), file, line);
}

void Node::construct_assert(bool cond, std::string message, const char *file, int line) {
   if (!cond) throw_error(true, std::move(message), file, line);
}

// Frozen at once: the node may be gone (a failed constructor, a deleted
// network) by the time the exception is printed.
void Node::throw_error(bool send_ptr, std::string message, const char *file, int line) {
   NodeException *e = new NodeException(send_ptr ? this : nullptr, std::move(message), file, line);
   e->freeze();
   throw e;
}

namespace {

// An absent key reads as -1, so two requests that both lack it count as having the same reach.
int reachOf(const ParameterSet &req, const char *key) {
   return req.exist(key) ? dereference_cast<int>(req.get(key)) : -1;
}

}  // namespace

// Hands the request to the node behind each linked input. When a loop of links brings back a
// request with the same LOOKAHEAD and LOOKBACK as the one being passed, the walk stops. With a
// different reach, say LOOKAHEAD 5 arriving while 3 is being passed, it goes round again.
void Node::request(int, const ParameterSet &req) {
   if (passing && reachOf(*passing, "LOOKAHEAD") == reachOf(req, "LOOKAHEAD") &&
       reachOf(*passing, "LOOKBACK") == reachOf(req, "LOOKBACK"))
      return;
   // The pointer refers to the caller's req and must not outlast this call. A nested request puts
   // back the outer one, also when a node further up throws.
   const SetForScope<const ParameterSet *> mark(passing, &req);
   for (NodeInput &in : inputs)
      if (in.node) in.node->request(in.outputID, req);
}

thread_local int RequestDepth::depth = 0;

RequestDepth::RequestDepth(Node &node) {
   if (++depth > maxDepth) {
      // No destructor runs for an object whose constructor throws, so the count is taken back
      // here; otherwise this thread would stay one level too deep for good.
      --depth;
      node.throw_error(true, "requests nest too deeply (a loop of links whose reach keeps growing?)", __FILE__,
                       __LINE__);
   }
}

RequestDepth::~RequestDepth() { --depth; }

void Node::FrameInProgress::refuse() const {
   node.throw_error(true,
                    "frame " + std::to_string(count) +
                        (output_id >= 0 ? " of output " + node.outputNames[output_id] : std::string()) +
                        " depends on itself: a loop of links comes back to this node without reading an earlier "
                        "frame",
                    __FILE__, __LINE__);
}

// Adds this node's own message to an exception on its way through and returns what add() gives
// back, which is the pointer to carry on with.
BaseException *chainNodeError(BaseException *e, Node *node, std::string message, const char *file, int line) {
   e->freeze();
   NodeException *here = new NodeException(node, std::move(message), file, line);
   here->freeze();
   return e->add(here);
}

void Node::printOn(std::ostream &out) const { out << "<Node " << name << " >"; }

// Takes over the factory in both cases: a duplicate is deleted here, so the caller must not touch
// it after -1. The name joins registrationOrder only after a successful insertion, which keeps the
// two in step.
int Node::addFactory(const std::string &typeName, _NodeFactory *factory) {
   NodeTypes &types = nodeTypes();
   std::unique_lock lock(types.mutex);
   if (!types.factories.emplace(typeName, factory).second) {
      std::cerr << "Duplicated node type found : " << typeName << ", the first one is kept." << std::endl;
      delete factory;
      return -1;
   }
   types.registrationOrder.push_back(typeName);
   return 0;
}

// A second picture for a type replaces the first, unlike a second factory. Only the pointer is
// stored, so the array must outlive its use.
int Node::addXPM(const std::string &typeName, char **xpm) {
   NodeTypes &types = nodeTypes();
   std::unique_lock lock(types.mutex);
   types.pictures[typeName] = xpm;
   return 0;
}

_NodeFactory *Node::getFactoryNamed(const std::string &typeName) {
   NodeTypes &types = nodeTypes();
   std::shared_lock lock(types.mutex);
   // A lookup must use find, since operator[] would insert an entry while only the shared lock is
   // held.
   auto it = types.factories.find(typeName);
   return it == types.factories.end() ? nullptr : it->second;
}

char **Node::getXPM(const std::string &typeName) {
   NodeTypes &types = nodeTypes();
   std::shared_lock lock(types.mutex);
   auto it = types.pictures.find(typeName);
   return it == types.pictures.end() ? nullptr : it->second;
}

std::vector<std::string> Node::nodeTypeNames() {
   NodeTypes &types = nodeTypes();
   std::shared_lock lock(types.mutex);
   std::vector<std::string> names;
   for (const auto &entry : types.factories) names.push_back(entry.first);
   return names;
}

std::vector<std::string> Node::nodeTypesInRegistrationOrder() {
   NodeTypes &types = nodeTypes();
   std::shared_lock lock(types.mutex);
   // The copy is made before the lock is released, so the caller's list is unaffected by later
   // registrations.
   return types.registrationOrder;
}

}  // namespace NV
