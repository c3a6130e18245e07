#ifndef NV_NODE_H
#define NV_NODE_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BaseException.h"
#include "NodeFactory.h"
#include "ObjectRef.h"

namespace NV {

class Node;

// The named parameters of a node, already typed (an int parameter holds an int
// scalar, a text parameter a String, ...). Also the form of look-ahead and
// look-back requests: ints under "LOOKAHEAD" and "LOOKBACK".
//
// The bool of an entry carries no meaning in this engine: add() stores false
// and copies keep whatever is there.
class ParameterSet : public std::map<std::string, std::pair<ObjectRef, bool>> {
 public:
   ParameterSet() = default;

   // The value of a parameter; a missing one is a GeneralException naming it.
   ObjectRef get(std::string name) const;
   bool exist(const std::string &name) const { return find(name) != end(); }
   // Sets a parameter, replacing any earlier value.
   void add(std::string name, ObjectRef value) { (*this)[std::move(name)] = {std::move(value), false}; }
};

// One declared input of a node: the node and output that feed it (null and 0
// until connected) and the input's name.
struct NodeInput {
   int outputID;
   Node *node;
   std::string name;

   explicit NodeInput(std::string _name = "") : outputID(0), node(nullptr), name(std::move(_name)) {}
};

// A processing node. A node declares its inputs and outputs by name in its
// constructor (addInput/addOutput answer the ids it uses afterwards) and reads
// its parameters there. Its life in a network:
//   1. connections (connectToNode), then verifyConnect;
//   2. requests: request(output, {"LOOKAHEAD", "LOOKBACK"}) from its consumers,
//      all of them before initialize;
//   3. initialize(), once, consumers before the nodes they read;
//   4. getOutput(output, count) for the frames wanted; reset() goes back to the
//      start of the stream; stop() and cleanupNotify() when the run ends.
// A plain Node answers getOutput itself; BufferedNode keeps its frames.
//
// Failures are thrown as heap pointers (BaseException*). Errors of a node are
// NodeException(node, message, __FILE__, __LINE__); rt_assert and throw_error
// make them.
class Node : public Object {
 protected:
   std::string name;
   std::vector<NodeInput> inputs;
   std::vector<std::string> outputNames;
   ParameterSet parameters;

   // Marks frame count of output output_id (-1: of every output at once) as
   // being computed by node for as long as it lives. A frame asked for again
   // meanwhile depends on itself through a loop of links: it is refused with a
   // NodeException naming the node rather than recursing without end. A node
   // that computes a frame from its inputs holds one around the computation.
   class FrameInProgress {
      Node &node;
      const int output_id;
      const int count;
      const FrameInProgress *const outer;

      [[noreturn]] void refuse() const;

    public:
      FrameInProgress(Node &_node, int _output_id, int _count)
          : node(_node), output_id(_output_id), count(_count), outer(_node.inProgress) {
         // The marks chain through the stack: none, the usual case, costs no search.
         for (const FrameInProgress *mark = outer; mark; mark = mark->outer)
            if (mark->output_id == output_id && mark->count == count) refuse();
         node.inProgress = this;
      }
      ~FrameInProgress() { node.inProgress = outer; }
      FrameInProgress(const FrameInProgress &) = delete;
      FrameInProgress &operator=(const FrameInProgress &) = delete;
   };

 public:
   Node(std::string nodeName, const ParameterSet &params);
   ~Node() override = default;

   // Feeds input in from output out of node. Refuses an id that does not
   // exist, a null node and an input that is already connected.
   virtual void connectToNode(int in, Node *inputNode, int out);
   virtual int addOutput(const std::string &outputName);
   virtual int addInput(const std::string &inputName);
   virtual std::vector<NodeInput> &getInputs() { return inputs; }
   virtual ObjectRef getOutput(int output_id, int count) = 0;
   virtual ObjectRef getOutputNamed(const std::string &outputName, int count) {
      return getOutput(translateOutput(outputName), count);
   }
   virtual void connectToNode(std::string in, Node *inputNode, std::string out);
   virtual void initialize() {}
   virtual bool hasOutput(int output_id) const {
      return output_id >= 0 && output_id < static_cast<int>(outputNames.size());
   }
   virtual void stop() {}
   virtual void cleanupNotify() {}
   virtual void reset() {}
   // Passes a request unchanged to every connected input; a node that reads
   // its inputs at other frames than count overrides this. A request that
   // comes back round a loop of links unchanged is not passed on again.
   virtual void request(int output_id, const ParameterSet &req);
   // Refuses a node that has an input without a connection.
   virtual void verifyConnect();
   // Ids by name; an unknown name is a GeneralException naming the node and
   // the terminal.
   virtual int translateInput(const std::string &inputName);
   virtual int translateOutput(const std::string &outputName);
   // Throws a NodeException for this node when cond is false.
   virtual void rt_assert(bool cond, std::string message = "", const char *file = "unknown", int line = 0);
   // The same, for checks made while the node is being constructed.
   virtual void construct_assert(bool cond, std::string message = "", const char *file = "unknown",
                                 int line = 0);
   // Throws a NodeException naming this node, or no node when send_ptr is false.
   [[noreturn]] virtual void throw_error(bool send_ptr, std::string message, const char *file, int line);

   ObjectRef getInput(int input_id, int count) {
      const NodeInput &in = inputs[input_id];
      return in.node->getOutput(in.outputID, count);
   }
   const std::string &getName() const { return name; }
   const ParameterSet &getParameters() const { return parameters; }
   const std::vector<std::string> &getOutputNames() const { return outputNames; }
   // Ids by name, -1 when there is none.
   int findInput(const std::string &inputName) const;
   int findOutput(const std::string &outputName) const;

   void printOn(std::ostream &out) const override;

   // The registry of node types, filled while toolboxes load. A second
   // factory under a taken name is refused (-1, a line on standard error) and
   // freed; 0 otherwise.
   static int addFactory(const std::string &typeName, _NodeFactory *factory);
   // Records a type's picture (null: none); answers 0.
   static int addXPM(const std::string &typeName, char **xpm);
   // Null when nothing is registered under the name.
   static _NodeFactory *getFactoryNamed(const std::string &typeName);
   static char **getXPM(const std::string &typeName);
   // Every registered node type name, in name order.
   static std::vector<std::string> nodeTypeNames();
   // The same names in the order their factories were accepted: a toolbox's
   // types follow the link order of its sources.
   static std::vector<std::string> nodeTypesInRegistrationOrder();

 private:
   // The innermost frame this node is computing, null when none.
   const FrameInProgress *inProgress = nullptr;
   // The request this node's request() is passing on, null when none.
   const ParameterSet *passing = nullptr;
};

// Requests travelling upstream nest one level for every node that passes
// them on changed. A loop of links whose reach grows on every round would nest
// without end: a node holds one of these while it passes a request on, and
// past maxDepth levels on the thread it is refused, naming the node.
class RequestDepth {
   static thread_local int depth;

 public:
   static constexpr int maxDepth = 1000;
   explicit RequestDepth(Node &node);
   ~RequestDepth();
   RequestDepth(const RequestDepth &) = delete;
   RequestDepth &operator=(const RequestDepth &) = delete;
};

// Adds a NodeException for node to e and answers the chain to throw on. Both
// are frozen, so the chain stays printable whatever happens to the node.
BaseException *chainNodeError(BaseException *e, Node *node, std::string message, const char *file, int line);

}  // namespace NV

#endif
