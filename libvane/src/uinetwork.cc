/*
 * Edits a network: its nodes, links, notes and network terminals, which it owns. The creating
 * methods check first, then enter the item in the lists, then tell observers and finally mark the
 * document changed. The drop overloads do the reverse without deleting, and return whether the
 * network's interface changed, so that the caller can pass this on once the removal is complete. A
 * network may stand outside a document, in which case nothing is propagated and no links can be
 * created.
 */
#include <algorithm>

#include "UIDocument.h"
#include "docmodel_internal.h"

namespace NV {

UINetwork::UINetwork(UIDocument *doc, std::string name, Type type) : doc(doc), name(std::move(name)), type(type) {}

// Leaves the document first, so that lookups by name stop finding the network. Links go before the
// terminals and nodes they point to. Each list is emptied before its items are deleted, and each
// item loses its back pointer, so that item destructors do not call into this network.
UINetwork::~UINetwork() {
   UIDocument *owner = doc;
   if (owner) owner->dropNetwork(this);
   for (UILink *link : std::exchange(links, {})) {
      notify([&](UINetworkObserverIF *o) { o->notifyLinkRemoved(this, link); });
      link->net = nullptr;
      delete link;
   }
   for (UINetTerminal *terminal : std::exchange(netTerminals, {})) {
      notify([&](UINetworkObserverIF *o) { o->notifyNetTerminalRemoved(this, terminal); });
      // ~UINetTerminal finds its network through terminal, so clearing it keeps that destructor
      // from leaving again.
      terminal->terminal->netTerminal = nullptr;
      terminal->terminal = nullptr;
      delete terminal;
   }
   nodesByName.clear();
   for (UINode *node : std::exchange(nodes, {})) {
      notify([&](UINetworkObserverIF *o) { o->notifyNodeRemoved(this, node); });
      // Without a network ~UINode deletes its terminals with their node cleared, and they do not
      // walk their link lists, which still name the links deleted above.
      node->net = nullptr;
      delete node;
   }
   for (UINote *note : std::exchange(notes, {})) {
      notify([&](UINetworkObserverIF *o) { o->notifyNoteRemoved(this, note); });
      note->net = nullptr;
      delete note;
   }
   notify([this](UINetworkObserverIF *o) { o->notifyDestroyed(this); });
   // dropNetwork has cleared doc, hence the saved pointer. The document hears of one change, not
   // one per item.
   if (owner) owner->contentChanged();
}

UINode *UINetwork::getNodeNamed(const std::string &nodeName) const {
   const auto it = nodesByName.find(nodeName);
   return it == nodesByName.end() ? nullptr : it->second;
}

void UINetwork::contentChanged() {
   if (doc) doc->contentChanged();
}

// The new name is entered before the cycle test, because nodes whose type matched no network until
// now may start to mean this one. If N holds a node of type T, renaming N to T would make it
// contain itself; the old name is then put back and the call throws before observers hear
// anything.
void UINetwork::rename(const std::string &newName) {
   if (newName == name) return;
   if (newName.empty()) throw new GeneralException("A network needs a name", __FILE__, __LINE__);
   if (doc && doc->getNetworkNamed(newName))
      throw new GeneralException("The document already has a network named '" + newName + "'", __FILE__, __LINE__);
   const std::string oldName = std::exchange(name, newName);
   if (doc) doc->renamed(this, oldName);
   if (doc && doc->hasSubnetCycle()) {
      name = oldName;
      doc->renamed(this, newName);
      throw new GeneralException("Network '" + oldName + "' cannot be named '" + newName +
                                     "': it would contain itself",
                                 __FILE__, __LINE__);
   }
   notify([&](UINetworkObserverIF *o) { o->notifyNameChanged(this, oldName, newName); });
   // Nodes that use this network follow the new name. The interface is the same, so retyping them
   // is enough and their links stay.
   if (doc)
      for (UINetwork *net : doc->networks)
         for (UINode *node : net->getNodes())
            if (node->type == oldName) node->retype(newName);
   contentChanged();
}

void UINetwork::setDescription(const std::string &text) {
   if (description == text) return;
   description = text;
   notify([this](UINetworkObserverIF *o) { o->notifyDescriptionChanged(this, description); });
   contentChanged();
}

void UINetwork::checkNodeName(const std::string &nodeName) const {
   if (nodeName.empty()) throw new GeneralException("A node needs a name", __FILE__, __LINE__);
   if (getNodeNamed(nodeName))
      throw new GeneralException("Network '" + name + "' already has a node named '" + nodeName + "'", __FILE__,
                                 __LINE__);
}

// Refuses a type that leads back here: if A holds a node of type B, then B cannot take one of type
// A, since A reaches B. Outside a document there are no networks to look up, and while a document
// is being read the cycle test is left out.
void UINetwork::checkNodeType(const std::string &nodeType) const {
   if (nodeType.empty()) throw new GeneralException("A node needs a type", __FILE__, __LINE__);
   if (!doc || doc->reading) return;
   if (const UINetwork *used = doc->getNetworkNamed(nodeType); used && doc->reaches(used, this))
      throw new GeneralException("Network '" + name + "' cannot hold a node of type '" + nodeType +
                                     "': it would contain itself",
                                 __FILE__, __LINE__);
}

// Enters the node without telling observers or marking a change; createNode adds both. The checks
// come first, so a throw leaves the network as it was.
UINode *UINetwork::makeNode(const std::string &nodeName, const std::string &nodeType, double x, double y) {
   checkNodeName(nodeName);
   checkNodeType(nodeType);
   auto *node = new UINode(this, nodeName, nodeType, x, y);
   nodes.push_back(node);
   nodesByName.emplace(nodeName, node);
   return node;
}

UINode *UINetwork::createNode(const std::string &nodeName, const std::string &nodeType, double x, double y) {
   UINode *node = makeNode(nodeName, nodeType, x, y);
   notify([&](UINetworkObserverIF *o) { o->notifyNodeAdded(this, node); });
   contentChanged();
   return node;
}

// Takes ownership of a node that has no network; null or a node already in one is ignored. If a
// check throws, the node stays with the caller.
void UINetwork::addNode(UINode *node) {
   if (!node || node->net) return;
   checkNodeName(node->name);
   checkNodeType(node->type);
   node->net = this;
   nodes.push_back(node);
   nodesByName.emplace(node->name, node);
   notify([&](UINetworkObserverIF *o) { o->notifyNodeAdded(this, node); });
   contentChanged();
}

// Removes the node with the links and network terminals attached to it, but does not delete the
// node. The result tells whether network terminals went, and the caller then has to call
// interfaceChangeNotify.
bool UINetwork::drop(UINode *node) {
   // Dropping a link changes links, so the loop needs a copy.
   for (UILink *link : std::vector<UILink *>(links))
      if (link->from->node == node || link->to->node == node) {
         drop(link);
         delete link;
      }
   bool hadNetTerminals = false;
   for (UINetTerminal *terminal : std::vector<UINetTerminal *>(netTerminals))
      if (terminal->terminal->node == node) {
         hadNetTerminals = drop(terminal);
         delete terminal;
      }
   std::erase(nodes, node);
   nodesByName.erase(node->name);
   notify([&](UINetworkObserverIF *o) { o->notifyNodeRemoved(this, node); });
   // Cleared after the notice, so observers can still ask the node for its network.
   node->net = nullptr;
   return hadNetTerminals;
}

void UINetwork::removeNode(UINode *node, bool deleteIt) { removeItem(node, deleteIt); }

// An empty result means the link is allowed. One output may feed many inputs, but an input takes a
// single link.
std::string UINetwork::linkRefusal(const UITerminal *from, const UITerminal *to) const {
   if (!from || !to) return "a link needs two terminals";
   if (!from->node || from->node->net != this || !to->node || to->node->net != this)
      return "both terminals must belong to nodes of network '" + name + "'";
   if (from->input) return "a link must start at an output, not at input '" + from->name + "'";
   if (!to->input) return "a link must end at an input, not at output '" + to->name + "'";
   // The input test below would refuse a repeated link too; testing it here gives the more exact
   // message.
   const auto linked = std::find_if(from->links.begin(), from->links.end(), [&](UILink *l) { return l->to == to; });
   if (linked != from->links.end()) return "output '" + from->name + "' of node '" + from->node->name +
                                            "' is already linked to input '" + to->name + "' of node '" +
                                            to->node->name + "'";
   if (!to->links.empty())
      return "input '" + to->name + "' of node '" + to->node->name + "' already has a link";
   return "";
}

// Checks nothing: the caller makes sure that the link is allowed and the network is in a document.
// The object must be a UIProbeLink, because listProbeLinks casts to it unchecked.
UILink *UINetwork::makeLink(UITerminal *from, UITerminal *to, int id) {
   UILink *link = new UIProbeLink(from, to, id);
   links.push_back(link);
   from->links.push_back(link);
   to->links.push_back(link);
   // Ids may come in any order: after 3, 9 and 5 the highest is 9, and the next new link gets 10.
   doc->lastLinkId = std::max(doc->lastLinkId, id);
   return link;
}

// Null means either a refused link or no id left; linkRefusal gives the reason for the first. The
// last two arguments have no effect.
UILink *UINetwork::createLink(UITerminal *from, UITerminal *to, const char *, int) {
   if (!doc || !linkRefusal(from, to).empty()) return nullptr;
   const int id = doc->nextLinkId();
   if (id == 0) return nullptr;
   UILink *link = makeLink(from, to, id);
   notify([&](UINetworkObserverIF *o) { o->notifyLinkAdded(this, link); });
   contentChanged();
   return link;
}

// Observers are told while both ends are still set, so they can see what was connected. After that
// the terminals forget the link and the link forgets them.
bool UINetwork::drop(UILink *link) {
   std::erase(links, link);
   notify([&](UINetworkObserverIF *o) { o->notifyLinkRemoved(this, link); });
   std::erase(link->from->links, link);
   std::erase(link->to->links, link);
   link->from = link->to = nullptr;
   link->net = nullptr;
   return false;
}

void UINetwork::removeLink(UILink *link, bool deleteIt) { removeItem(link, deleteIt); }

UINote *UINetwork::createNote(const std::string &label, const std::string &text, double x, double y, bool visible) {
   auto *note = new UINote(this, label, text, x, y, visible);
   notes.push_back(note);
   notify([&](UINetworkObserverIF *o) { o->notifyNoteAdded(this, note); });
   contentChanged();
   return note;
}

bool UINetwork::drop(UINote *note) {
   std::erase(notes, note);
   notify([&](UINetworkObserverIF *o) { o->notifyNoteRemoved(this, note); });
   note->net = nullptr;
   return false;
}

void UINetwork::removeNote(UINote *note, bool deleteIt) { removeItem(note, deleteIt); }

// Last step of the UINetTerminal constructor, which has joined the terminal to its node's terminal
// by then. User nodes are refreshed before the change is reported.
void UINetwork::attachNetTerminal(UINetTerminal *terminal) {
   netTerminals.push_back(terminal);
   notify([&](UINetworkObserverIF *o) { o->notifyNetTerminalAdded(this, terminal); });
   interfaceChangeNotify();
   contentChanged();
}

// Returns true because the interface has changed. The terminal cannot name its network afterwards,
// as it finds it through the pointer cleared here.
bool UINetwork::drop(UINetTerminal *terminal) {
   std::erase(netTerminals, terminal);
   notify([&](UINetworkObserverIF *o) { o->notifyNetTerminalRemoved(this, terminal); });
   terminal->terminal->netTerminal = nullptr;
   terminal->terminal = nullptr;
   return true;
}

// A node parameter of type subnet_param names a network parameter by its value, not by its own
// name. Two nodes that both give SIZE declare it once, at the place of the first; empty values
// declare nothing.
std::vector<std::string> UINetwork::declaredParameters() const {
   std::vector<std::string> declared;
   for (const UINode *node : nodes)
      for (const ItemInfo *param : node->parameters->get_textParams())
         if (param->type == "subnet_param" && !param->value.empty() &&
             std::find(declared.begin(), declared.end(), param->value) == declared.end())
            declared.push_back(param->value);
   return declared;
}

// Appends a record for each declared parameter whose name the list lacks. The records stay owned
// by this network, so the caller must not delete them.
void UINetwork::insertNetParams(std::vector<ItemInfo *> &params) {
   for (const std::string &declared : declaredParameters()) {
      auto named = [&](const ItemInfo *p) { return p->name == declared; };
      if (std::any_of(params.begin(), params.end(), named)) continue;
      auto kept = std::find_if(declaredRecords.begin(), declaredRecords.end(),
                               [&](const auto &record) { return named(record.get()); });
      // A record from an earlier call is reused, which keeps pointers to it valid, but its value
      // is reset to empty.
      ItemInfo *record = kept != declaredRecords.end() ? kept->get() : declaredRecords.emplace_back(new ItemInfo).get();
      *record = ItemInfo{declared, "any", "", ""};
      params.push_back(record);
   }
}

void UINetwork::interfaceChangeNotify() {
   if (doc) doc->propagateInterface(this);
}

}  // namespace NV
