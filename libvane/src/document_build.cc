// Documents to runnable networks: every node through its factory, sub-network
// nodes built from their networks, and a UIProbeLinkNode on every link.
#include <charconv>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "Network.h"
#include "ObjectParser.h"
#include "UIDocument.h"
#include "UIProbeLinkNode.h"
#include "docmodel_internal.h"

namespace NV {

namespace {

// A value as messages show it; object texts can be long.
std::string quoted(const std::string &text) {
   constexpr std::size_t shown = 80;
   return "'" + (text.size() > shown ? text.substr(0, shown) + "..." : text) + "'";
}

// The result points into text, so it must not outlive it. Blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
   const std::size_t first = text.find_first_not_of(" \t\r\n");
   if (first == std::string_view::npos) return {};
   return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Takes the whole trimmed text or throws. from_chars stops at the first character that does not
// fit, so for int "12" passes, while "1.5" stops at the point and "12a" at the a, leaving end
// short of the text's end. A number too large for T comes back as an error, and a leading plus
// sign is refused.
template <class T>
ObjectRef number(const std::string &text, const char *kind) {
   const std::string_view digits = trimmed(text);
   T value{};
   const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
   if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
      throw new GeneralException(quoted(text) + " is not " + kind, __FILE__, __LINE__);
   return ObjectRef(NetCType<T>::alloc(value));
}

ObjectRef objectOf(const std::string &text) {
   std::istringstream in(text);
   ObjectRef value;
   try {
      in >> value;
   } catch (BaseException *e) {
      // Catches of this kind add where the failure happened and throw on, so the account grows
      // from the cause outwards.
      throw e->add(new GeneralException(quoted(text) + " is not the text form of an object", __FILE__, __LINE__));
   }
   in >> std::ws;
   // Skipping blanks runs into the end of the stream when nothing else is left, which sets eof;
   // trailing blanks therefore pass.
   if (!in.eof()) throw new GeneralException("text follows the object in " + quoted(text), __FILE__, __LINE__);
   return value;
}

// Where a link or network terminal meets a node of the built network.
int terminalId(Node &node, bool input, const std::string &terminal, const std::string &where) {
   const int id = input ? node.findInput(terminal) : node.findOutput(terminal);
   if (id < 0)
      throw new GeneralException(where + ": node '" + node.getName() + "' has no " + (input ? "input" : "output") +
                                     " named '" + terminal + "'",
                                 __FILE__, __LINE__);
   return id;
}

// A name that no node of the network has.
std::string freeName(const Network &net, std::string name) {
   while (net.getNodeNamed(name)) name += '\'';
   return name;
}

// The most nodes a frame passes in a row when it is pulled from each network:
// the longest chain of links, a sub-network's node counting the chain inside
// it as well. A loop of links counts once. Iterative, since documents of
// any depth reach it.
class ChainLengths {
 public:
   explicit ChainLengths(const UIDocument &doc) : doc(doc) {}

   // First lists the networks with an explicit stack, then measures them in that order, so that
   // weight() finds the length of a sub-network already in lengths.
   std::size_t of(const UINetwork &top) {
      // Every network reached from top, each after the networks it uses.
      struct Visit {
         const UINetwork *net;
         std::vector<UINode *> nodes;
         std::size_t next = 0;
      };
      std::vector<const UINetwork *> order;
      std::vector<Visit> stack{{&top, top.getNodes()}};
      // Entering a network once keeps a shared sub-network from being walked again and ends the
      // walk even if networks formed a cycle.
      std::unordered_set<const UINetwork *> seen{&top};
      while (!stack.empty()) {
         // push_back may move the stack's elements, so visit must not be used after it; the next
         // round takes the top anew.
         Visit &visit = stack.back();
         if (visit.next < visit.nodes.size()) {
            const UINetwork *used = doc.getNetworkNamed(visit.nodes[visit.next++]->getType());
            if (used && seen.insert(used).second) stack.push_back({used, used->getNodes()});
         } else {
            // Reached when the networks used by this one's nodes have been dealt with. If top uses
            // A and A uses B, order becomes B, A, top.
            order.push_back(visit.net);
            stack.pop_back();
         }
      }
      for (const UINetwork *net : order) lengths[net] = within(*net);
      return lengths[&top];
   }

 private:
   // An ordinary node counts 1; one whose sub-network has a longest chain of 3 counts 4.
   std::size_t weight(const UINode &node) const {
      const UINetwork *sub = doc.getNetworkNamed(node.getType());
      return 1 + (sub ? lengths.at(sub) : 0);
   }

   // The nodes that feed this one, once per link, so a node may be listed twice.
   static std::vector<const UINode *> producers(const UINode &node) {
      std::vector<const UINode *> found;
      for (const UITerminal *input : node.getInputs())
         for (const UILink *link : input->getLinks()) found.push_back(link->getFromTerminal()->getNode());
      return found;
   }

   // Finds the longest chain by a depth-first walk against the links: a node's length is that of
   // its deepest producer plus its own weight. In a chain A, B, C where B stands for a network of
   // length 3, A ends at 1, B at 1 + 4 = 5 and C at 6. The probe nodes that addLink() inserts are
   // not counted.
   std::size_t within(const UINetwork &net) const {
      struct Visit {
         const UINode *node;
         std::vector<const UINode *> producers;
         std::size_t next = 0;
         std::size_t deepest = 0;
      };
      std::unordered_map<const UINode *, std::size_t> done;
      // Nodes on the stack, whose length is not yet known. A producer found here closes a loop and
      // is passed over, which is what ends the walk on one.
      std::unordered_set<const UINode *> open;
      std::vector<Visit> stack;
      std::size_t longest = 0;
      for (const UINode *start : net.getNodes()) {
         if (done.count(start)) continue;
         open.insert(start);
         stack.push_back({start, producers(*start)});
         while (!stack.empty()) {
            Visit &visit = stack.back();
            if (visit.next < visit.producers.size()) {
               const UINode *up = visit.producers[visit.next++];
               if (const auto known = done.find(up); known != done.end())
                  visit.deepest = std::max(visit.deepest, known->second);
               else if (open.insert(up).second)
                  stack.push_back({up, producers(*up)});
               continue;
            }
            const std::size_t length = visit.deepest + weight(*visit.node);
            done.emplace(visit.node, length);
            open.erase(visit.node);
            longest = std::max(longest, length);
            stack.pop_back();
            // The node below on the stack is the consumer that asked for this one.
            if (!stack.empty()) stack.back().deepest = std::max(stack.back().deepest, length);
         }
      }
      return longest;
   }

   const UIDocument &doc;
   std::unordered_map<const UINetwork *, std::size_t> lengths;
};

class NetworkBuilder {
 public:
   explicit NetworkBuilder(const UIDocument &doc) : doc(doc) {}

   // Builds model under the given name. The subnet_param values of its nodes
   // come from params and, for the network build() was asked for (top), then
   // from the document's records. unset says, for each parameter of the
   // enclosing node that has no value, where it was to take one from.
   std::unique_ptr<Network> build(const UINetwork &model, const std::string &name, const ParameterSet &params,
                                  bool top, const AbsentParameters &unset = {}) const;

 private:
   void addNode(Network &net, const UINetwork &model, const UINode &node, const ParameterSet &params, bool top,
                const AbsentParameters &unset) const;
   void addLink(Network &net, const UINetwork &model, UILink &link) const;
   void addNetTerminal(Network &net, const UINetwork &model, const UINetTerminal &terminal) const;
   // The node's parameters; sources gets, for each subnet_param left without
   // a value, where it was to take one from.
   ParameterSet nodeParameters(const UINode &node, const std::string &where, const Network &net,
                               const ParameterSet &params, bool top, const AbsentParameters &unset,
                               AbsentParameters &sources) const;
   // The value of the enclosing network's parameter; when it has none, why,
   // followed back to where the chain of parameters ends.
   std::optional<ObjectRef> enclosing(const std::string &paramName, const Network &net, const ParameterSet &params,
                                      bool top, const AbsentParameters &unset, std::string &why) const;

   const UIDocument &doc;
};

std::unique_ptr<Network> NetworkBuilder::build(const UINetwork &model, const std::string &name,
                                               const ParameterSet &params, bool top,
                                               const AbsentParameters &unset) const {
   // Held by unique_ptr so that a throw from a later step destroys the half-built network.
   std::unique_ptr<Network> net(model.getType() == UINetwork::iterator ? new Iterator(name, params)
                                                                       : new Network(name, params));
   // Nodes come first, since links and terminals look them up by name without a test for null.
   // Having all of them in place also lets freeName() pick probe names that collide with none.
   for (const UINode *node : model.getNodes()) addNode(*net, model, *node, params, top, unset);
   for (UILink *link : model.getLinks()) addLink(*net, model, *link);
   for (const UINetTerminal *terminal : model.getNetTerminals()) addNetTerminal(*net, model, *terminal);
   return net;
}

void NetworkBuilder::addNode(Network &net, const UINetwork &model, const UINode &node, const ParameterSet &params,
                             bool top, const AbsentParameters &unset) const {
   const std::string where = "Node '" + node.getName() + "' of network '" + model.getName() + "'";
   const std::string type = node.getType();
   AbsentParameters sources;
   ParameterSet own = nodeParameters(node, where, net, params, top, unset, sources);
   // A network of the document goes before a registered node type of the same name.
   if (const UINetwork *sub = doc.getNetworkNamed(type)) {
      std::unique_ptr<Network> inner;
      try {
         // own becomes the parameter set of the inner network, where its nodes' subnet_params look
         // themselves up. top is false there, so a missing one does not fall back on the
         // document's records, and sources tells the inner nodes why it is missing.
         inner = build(*sub, node.getName(), own, false, sources);
      } catch (BaseException *e) {
         throw e->add(new GeneralException(where + ": cannot build its network '" + type + "'", __FILE__, __LINE__));
      }
      net.addNode(inner.release());
   } else if (Node::getFactoryNamed(type)) {
      // What the node says about its parameters, then where it stands.
      const std::string made = where + " (type '" + type + "') could not be made";
      // sources holds phrases that enclosing() can string together; a node made by a factory gets
      // them as whole statements instead.
      AbsentParameters absent;
      for (const auto &[name, source] : sources)
         absent[name] = where + ": parameter '" + name + "' takes its value from " + source;
      try {
         net.addNode(type, node.getName(), own, absent);
      } catch (BaseException *e) {
         throw e->add(new GeneralException(made, __FILE__, __LINE__));
      }
   } else {
      throw new GeneralException(where + " has type '" + type +
                                     "', which is neither a registered node type nor a network of the document",
                                 __FILE__, __LINE__);
   }
}

void NetworkBuilder::addLink(Network &net, const UINetwork &model, UILink &link) const {
   const std::string where = "Link " + std::to_string(link.getId()) + " of network '" + model.getName() + "'";
   const UITerminal &from = *link.getFromTerminal();
   const UITerminal &to = *link.getToTerminal();
   Node &producer = *net.getNodeNamed(from.getNode()->getName());
   Node &consumer = *net.getNodeNamed(to.getNode()->getName());
   const int output = terminalId(producer, false, from.getName(), where);
   const int input = terminalId(consumer, true, to.getName(), where);
   // Networks make every link they hold as a UIProbeLink.
   auto *carrier = new UIProbeLinkNode(freeName(net, "link " + std::to_string(link.getId())),
                                       static_cast<UIProbeLink *>(&link), doc.getProbeDictionary());
   // net takes the carrier over. The link then runs producer, carrier, consumer, with the
   // carrier's single input and output both numbered 0.
   net.addNode(carrier);
   carrier->connectToNode(0, &producer, output);
   consumer.connectToNode(input, carrier, 0);
}

void NetworkBuilder::addNetTerminal(Network &net, const UINetwork &model, const UINetTerminal &terminal) const {
   const std::string where = "Network terminal '" + terminal.getName() + "' of network '" + model.getName() + "'";
   const UITerminal &at = *terminal.getTerminal();
   const std::string nodeName = at.getNode()->getName();
   // OUTPUT and CONDITION terminals both lie on an output of the node. The check before the switch
   // gives a message that names the network terminal.
   const bool input = terminal.getType() == UINetTerminal::INPUT;
   terminalId(*net.getNodeNamed(nodeName), input, at.getName(), where);
   switch (terminal.getType()) {
      case UINetTerminal::INPUT: net.declareInput(terminal.getName(), nodeName, at.getName()); break;
      case UINetTerminal::OUTPUT: net.declareOutput(terminal.getName(), nodeName, at.getName()); break;
      case UINetTerminal::CONDITION:
         // A network of plain type was made as a Network, so the cast fails and falls to the
         // throw.
         if (auto *iterator = dynamic_cast<Iterator *>(&net)) {
            iterator->declareCondition(nodeName, at.getName());
            break;
         }
         throw new GeneralException(where + ": only an iterator has a condition", __FILE__, __LINE__);
   }
}

ParameterSet NetworkBuilder::nodeParameters(const UINode &node, const std::string &where, const Network &net,
                                            const ParameterSet &params, bool top, const AbsentParameters &unset,
                                            AbsentParameters &sources) const {
   ParameterSet own;
   for (const ItemInfo *param : node.getParameters()->get_textParams()) {
      // An empty value counts as absent, so the node is made without the parameter and not with an
      // empty text.
      if (param->value.empty()) continue;
      try {
         if (param->type != "subnet_param") {
            own.add(param->name, typedParameter(param->type, param->value));
            continue;
         }
         std::string why;
         // A missing source is no error here: the parameter is left out of own, and the reason is
         // kept in sources in case the node turns out to need it.
         if (std::optional<ObjectRef> value = enclosing(param->value, net, params, top, unset, why))
            own.add(param->name, *value);
         else
            sources[param->name] = why;
      } catch (BaseException *e) {
         throw e->add(new GeneralException(where + ": parameter '" + param->name + "' has a bad value", __FILE__,
                                           __LINE__));
      }
   }
   return own;
}

// Looks in the parameters given to this network first, so a value passed to build() overrides the
// document's record of the same name. Below the top, the reason quotes the one noted for the
// enclosing node, and the text grows by a step per level: parameter 'gain' of node 'filter', which
// has no value: that parameter takes its value from the document parameter 'g', which has no
// value.
std::optional<ObjectRef> NetworkBuilder::enclosing(const std::string &paramName, const Network &net,
                                                    const ParameterSet &params, bool top,
                                                    const AbsentParameters &unset, std::string &why) const {
   if (params.exist(paramName)) return params.get(paramName);
   if (!top) {
      why = "parameter '" + paramName + "' of node '" + net.getName() + "', which has no value";
      if (const auto source = unset.find(paramName); source != unset.end())
         why += ": that parameter takes its value from " + source->second;
      return std::nullopt;
   }
   const std::vector<ItemInfo *> records = doc.get_textParams();
   std::string names;
   for (const ItemInfo *record : records) {
      // Gathered for the message below, in case no record matches.
      names += (names.empty() ? "" : ", ") + record->name;
      if (record->name != paramName) continue;
      // A record without a value is told apart from a record that is not there.
      if (record->value.empty()) {
         why = "the document parameter '" + paramName + "', which has no value";
         return std::nullopt;
      }
      try {
         return typedParameter(record->type, record->value);
      } catch (BaseException *e) {
         throw e->add(new GeneralException("document parameter '" + paramName + "'", __FILE__, __LINE__));
      }
   }
   why = "the document parameter '" + paramName + "', which the document does not have (" +
         (names.empty() ? "it has no parameters" : "its parameters: " + names) + ")";
   return std::nullopt;
}

}  // namespace

// Numbers and bools may have blanks around them, strings keep theirs. A bool takes exactly true,
// 1, false and 0; True is refused.
ObjectRef typedParameter(const std::string &type, const std::string &text) {
   if (type == "int") return number<int>(text, "a whole number");
   if (type == "float") return number<float>(text, "a number");
   if (type == "bool") {
      const std::string_view word = trimmed(text);
      if (word == "true" || word == "1") return TrueObject;
      if (word == "false" || word == "0") return FalseObject;
      throw new GeneralException(quoted(text) + " is not true or false", __FILE__, __LINE__);
   }
   if (type == "string" || type == "any") return ObjectRef(new String(text));
   if (type == "object") return objectOf(text);
   if (type == "subnet_param")
      throw new GeneralException("a subnet_param names a parameter and has no value of its own", __FILE__, __LINE__);
   throw new GeneralException("unknown parameter type '" + type + "'", __FILE__, __LINE__);
}

// The chain is measured before anything is built, so a network too deep to run is refused without
// making a node. The caller owns the returned network. params serve the subnet_params of the top
// network's nodes, with the document's records behind them.
Network *UIDocument::build(const std::string &networkName, const ParameterSet &params) const {
   const UINetwork *net = getNetworkNamed(networkName);
   if (!net)
      throw new GeneralException("Document '" + name + "' has no network named '" + networkName + "'", __FILE__,
                                 __LINE__);
   const std::size_t chain = ChainLengths(*this).of(*net);
   if (chain > maxChainLength)
      throw new GeneralException("Network '" + networkName + "' passes a frame through " + std::to_string(chain) +
                                     " nodes in a row (sub-networks' nodes included); at most " +
                                     std::to_string(maxChainLength) + " can run",
                                 __FILE__, __LINE__);
   return NetworkBuilder(*this).build(*net, networkName, params, true).release();
}

}  // namespace NV
