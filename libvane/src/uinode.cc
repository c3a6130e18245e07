/*
 * Keeps nodes in step with the interface of their type. A node gets its terminals and parameters
 * from that interface when it is made, and again whenever a network it uses changes. Terminals
 * carry links and may be marked as network terminals, so deleting one also takes these out of the
 * network and may change the network's own interface. Destructors follow a fixed order: leave the
 * lists, tell observers, then pass on the interface change and report the document as changed.
 */
#include <algorithm>

#include "UIDocument.h"
#include "docmodel_internal.h"

namespace NV {

namespace {

UITerminal *findTerminal(const std::vector<UITerminal *> &terminals, const std::string &name) {
   for (UITerminal *t : terminals)
      if (t->getName() == name) return t;
   return nullptr;
}

bool offers(const std::vector<ItemInfo> &items, const std::string &name) {
   return std::any_of(items.begin(), items.end(), [&](const ItemInfo &item) { return item.name == name; });
}

// What a node new in a network starts with: each default, and the first
// entry of a choice ("a;b") rather than the list.
std::vector<ItemInfo> startingValues(const std::vector<ItemInfo> &defaults) {
   std::vector<ItemInfo> values(defaults);
   // Without a ';' find gives npos and the value stays whole.
   for (ItemInfo &value : values) value.value = value.value.substr(0, value.value.find(';'));
   return values;
}

}  // namespace

// ---- nodes

UINode::UINode(UINetwork *net, std::string name, std::string type, double x, double y)
    : net(net), name(std::move(name)), type(std::move(type)), xPos(x), yPos(y),
      parameters(new UINodeParameters(this)) {
   // Reads the member, as the argument of the same name has been moved from. net must not be null
   // here. The node is not yet in the network's lists; makeNode enters it.
   const NodeInterface offered = UIDocument::interfaceOf(net->doc, this->type);
   for (const ItemInfo &declared : offered.inputs) appendTerminal(declared, true, false);
   for (const ItemInfo &declared : offered.outputs) appendTerminal(declared, false, false);
   // Passing the starting values as stored ones gives a new node values for all its parameters,
   // which rebuild would otherwise leave empty.
   parameters->rebuild(offered.params, startingValues(offered.params));
}

// The network drops the node while it is still whole, because drop compares link ends and network
// terminals with it.
UINode::~UINode() {
   UINetwork *owner = net;
   const bool hadNetTerminals = owner && owner->drop(this);
   notify([this](UINodeObserverIF *o) { o->notifyDestroyed(this); });
   for (auto *list : {&inputs, &outputs})
      for (UITerminal *t : std::exchange(*list, {})) {
         // A terminal without a node skips its own clean-up, which the network's drop has already
         // done for the whole node.
         t->node = nullptr;
         delete t;
      }
   if (!owner) return;
   // Comes after the node is gone, so the interface passed on no longer contains it.
   if (hadNetTerminals) owner->interfaceChangeNotify();
   owner->contentChanged();
}

UITerminal *UINode::getInputNamed(const std::string &terminalName) const { return findTerminal(inputs, terminalName); }

UITerminal *UINode::getOutputNamed(const std::string &terminalName) const {
   return findTerminal(outputs, terminalName);
}

// Observers are told on each call, but the document counts as changed only if the position
// differs.
void UINode::setPos(double x, double y) {
   const bool moved = x != xPos || y != yPos;
   xPos = x;
   yPos = y;
   notify([&](UINodeObserverIF *o) { o->notifyPositionChanged(this, x, y); });
   if (moved && net) net->contentChanged();
}

// The name check comes before any change, so a refused name leaves both the node and the index as
// they were.
void UINode::rename(const std::string &newName) {
   if (newName == name) return;
   if (net) net->checkNodeName(newName);
   else if (newName.empty()) throw new GeneralException("A node needs a name", __FILE__, __LINE__);
   if (net) {
      net->nodesByName.erase(name);
      net->nodesByName.emplace(newName, this);
   }
   name = newName;
   notify([this](UINodeObserverIF *o) { o->notifyNameChanged(this, name); });
   if (net) net->contentChanged();
}

// Changes the type name only. Terminals and parameters stay, as the network rename that calls this
// keeps the interface.
void UINode::retype(const std::string &newType) {
   type = newType;
   notify([this](UINodeObserverIF *o) { o->notifyTypeChanged(this, type); });
}

UITerminal *UINode::appendTerminal(const ItemInfo &declared, bool input, bool added) {
   auto *terminal = new UITerminal(this, declared, input, added);
   terminals(input).push_back(terminal);
   return terminal;
}

// Adds a terminal that the type does not declare; the added flag keeps it when refreshInterface
// removes undeclared ones. A condition goes with the outputs.
UITerminal *UINode::addTerminal(const std::string &terminalName, UINetTerminal::NetTermType kind,
                                const std::string &objectType, const std::string &description) {
   const bool input = kind == UINetTerminal::INPUT;
   if (kind < UINetTerminal::INPUT || kind > UINetTerminal::CONDITION)
      throw new GeneralException("Unknown terminal kind " + std::to_string(kind), __FILE__, __LINE__);
   if (terminalName.empty()) throw new GeneralException("A terminal needs a name", __FILE__, __LINE__);
   if (findTerminal(terminals(input), terminalName))
      throw new GeneralException("Node '" + name + "' already has an " + (input ? "input" : "output") + " named '" +
                                     terminalName + "'",
                                 __FILE__, __LINE__);
   UITerminal *terminal = appendTerminal({terminalName, objectType, "", description}, input, true);
   notify([&](UINodeObserverIF *o) { o->notifyTerminalAdded(this, terminal); });
   if (net) net->contentChanged();
   return terminal;
}

// Matches terminals by name so that those still offered keep their links. With a and b present and
// b and c offered, a is deleted along with its links, b stays untouched and c is appended.
void UINode::refreshInterface(const NodeInterface &offered) {
   if (!offered.described) return;
   for (const bool input : {true, false}) {
      const std::vector<ItemInfo> &wanted = input ? offered.inputs : offered.outputs;
      // Deleting a terminal erases it from this list, so the loop needs a copy.
      for (UITerminal *t : std::vector<UITerminal *>(terminals(input)))
         if (!t->added && !offers(wanted, t->name)) delete t;
      for (const ItemInfo &declared : wanted)
         if (!findTerminal(terminals(input), declared.name)) {
            UITerminal *terminal = appendTerminal(declared, input, false);
            notify([&](UINodeObserverIF *o) { o->notifyTerminalAdded(this, terminal); });
            if (net) net->contentChanged();
         }
   }
   std::vector<ItemInfo> stored;
   // The current values go in as copies, because rebuild deletes the records they come from.
   for (const ItemInfo *param : parameters->textParams) stored.push_back(*param);
   if (parameters->rebuild(offered.params, stored)) {
      notify([this](UINodeObserverIF *o) { o->notifyParametersChanged(this, parameters.get()); });
      if (net) net->contentChanged();
   }
}

// ---- terminals

UITerminal::UITerminal(UINode *node, const ItemInfo &declared, bool input, bool added)
    : node(node),
      name(declared.name),
      type(declared.type),
      description(declared.description),
      input(input),
      added(added) {}

// A terminal deleted by its node has node cleared and does nothing here. One deleted on its own
// first takes its links and network terminal out of the network, then leaves the node's list.
UITerminal::~UITerminal() {
   if (!node) return;
   UINode *owner = node;
   UINetwork *ownerNet = owner->net;
   bool hadNetTerminal = false;
   if (ownerNet) {
      for (UILink *link : std::vector<UILink *>(links)) {
         ownerNet->drop(link);
         delete link;
      }
      if (UINetTerminal *marked = netTerminal) {
         hadNetTerminal = ownerNet->drop(marked);
         delete marked;
      }
   }
   std::erase(owner->terminals(input), this);
   owner->notify([&](UINode::UINodeObserverIF *o) { o->notifyTerminalRemoved(owner, this); });
   if (!ownerNet) return;
   // Sent after the terminal has left the list, since this can refresh nodes in other networks.
   if (hadNetTerminal) ownerNet->interfaceChangeNotify();
   ownerNet->contentChanged();
}

void UITerminal::removeNetTerminal() { delete netTerminal; }

// ---- network terminals

const char *netTerminalKindName(UINetTerminal::NetTermType kind) {
   switch (kind) {
      case UINetTerminal::INPUT: return "input";
      case UINetTerminal::OUTPUT: return "output";
      case UINetTerminal::CONDITION: return "condition";
   }
   return "";
}

// The terminal member stays null until all checks have passed, and from then on both objects point
// to each other. The network gets this object at the end, because observers and the interface
// refresh read it at once.
UINetTerminal::UINetTerminal(UITerminal *terminal, NetTermType kind, const std::string &name,
                             const std::string &objectType, const std::string &description)
    : terminal(nullptr), kind(kind), name(name), objectType(objectType), description(description) {
   if (kind < INPUT || kind > CONDITION)
      throw new GeneralException("Unknown network terminal kind " + std::to_string(kind), __FILE__, __LINE__);
   if (!terminal || !terminal->node || !terminal->node->net)
      throw new GeneralException("A network terminal needs a terminal of a node in a network", __FILE__, __LINE__);
   // Inputs sit on inputs; outputs and conditions sit on outputs. A condition on an input compares
   // false with true and is refused.
   if ((kind == INPUT) != terminal->input)
      throw new GeneralException(std::string("A network ") + netTerminalKindName(kind) + " cannot sit on " +
                                     (terminal->input ? "input '" : "output '") + terminal->name + "'",
                                 __FILE__, __LINE__);
   if (name.empty()) throw new GeneralException("A network terminal needs a name", __FILE__, __LINE__);
   // A terminal carries one network terminal at most, so the new one replaces the old. This
   // happens after the checks, so a refused call leaves the old one in place.
   delete terminal->netTerminal;
   this->terminal = terminal;
   terminal->netTerminal = this;
   terminal->node->net->attachNetTerminal(this);
}

UINetTerminal::~UINetTerminal() {
   if (terminal) getNetwork()->leave(this);
}

UINetwork *UINetTerminal::getNetwork() const { return terminal ? terminal->node->net : nullptr; }

// ---- parameters

UINodeParameters::UINodeParameters(UINode *node) : node(node) {}

UINodeParameters::~UINodeParameters() { clear(); }

void UINodeParameters::clear() {
   for (auto *list : {&textParams, &defaultTextParams})
      for (ItemInfo *item : std::exchange(*list, {})) delete item;
}

ItemInfo *UINodeParameters::getParamNamed(const std::string &paramName) const {
   for (ItemInfo *param : textParams)
      if (param->name == paramName) return param;
   return nullptr;
}

// Fills two lists that match by position: the defaults and the current values. With default N=1
// and stored N=5 and OLD=x, the current values are N=5 and OLD=x and the defaults N=1 and an empty
// OLD. Returns whether the current list differs from before, where a changed order counts as a
// difference.
bool UINodeParameters::rebuild(const std::vector<ItemInfo> &defaults, const std::vector<ItemInfo> &stored) {
   std::vector<ItemInfo> before;
   for (const ItemInfo *param : textParams) before.push_back(*param);
   auto storedNamed = [&](const std::string &paramName) -> const ItemInfo * {
      for (const ItemInfo &s : stored)
         if (s.name == paramName) return &s;
      return nullptr;
   };
   // Deletes the old records, so pointers from getParamNamed or get_textParams do not survive a
   // rebuild.
   clear();
   // A parameter the stored list does not give stays without a value: the
   // node applies its own default, or refuses a required one.
   for (const ItemInfo &d : defaults) {
      auto *current = new ItemInfo{d.name, d.type, "", d.description};
      if (const ItemInfo *s = storedNamed(d.name)) {
         // The stored type wins over the declared one, which lets a parameter stay a subnet_param.
         current->type = s->type;
         current->value = s->value;
      }
      defaultTextParams.push_back(new ItemInfo(d));
      textParams.push_back(current);
   }
   // A stored value the type no longer names is kept rather than lost.
   for (const ItemInfo &s : stored)
      if (!s.value.empty() && !offers(defaults, s.name)) {
         defaultTextParams.push_back(new ItemInfo{s.name, s.type, "", ""});
         textParams.push_back(new ItemInfo{s.name, s.type, s.value, s.description});
      }
   if (before.size() != textParams.size()) return true;
   for (std::size_t i = 0; i < before.size(); ++i)
      if (!(before[i] == *textParams[i])) return true;
   return false;
}

// Records that belong to this node were edited in place and need no copy. Others are copied onto
// the node's record of the same name, and names the node does not have are skipped. Observers are
// told in each case.
void UINodeParameters::updateNetParams(std::vector<ItemInfo *> &params) {
   for (ItemInfo *edited : params)
      if (std::find(textParams.begin(), textParams.end(), edited) == textParams.end())
         if (ItemInfo *own = getParamNamed(edited->name)) *own = *edited;
   node->notify([this](UINode::UINodeObserverIF *o) { o->notifyParametersChanged(node, this); });
   if (node->net) node->net->contentChanged();
}

}  // namespace NV
