/*
 * Holds a document's networks, parameters and texts and tells observers when they change. Loading
 * reads into a temporary document and then moves its content over, while saving builds the whole
 * text before writing it out. Networks sit both in a list, which gives their order, and in a name
 * index, and the two must hold the same networks. Nodes refer to networks by type name; the
 * dependency order, the cycle checks and the spreading of interface changes all rest on that
 * lookup.
 */
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <queue>
#include <sstream>
#include <unordered_set>

#include "UIDocument.h"
#include "UINodeRepository.h"
#include "docmodel_internal.h"
#include "document_xml.h"
#include "xml_reader.h"

namespace NV {

// Counts for each network the uses still unplaced and places it when the count reaches zero. With
// uses {{1},{},{0}} only 1 is ready at first; placing it frees 0, which frees 2, so order is 1, 0,
// 2. Every index in uses must be below uses.size().
bool dependencyOrder(const std::vector<std::vector<std::size_t>> &uses, std::vector<std::size_t> &order) {
   const std::size_t count = uses.size();
   std::vector<std::size_t> pending(count, 0);
   std::vector<std::vector<std::size_t>> users(count);
   for (std::size_t i = 0; i < count; ++i)
      for (std::size_t used : uses[i]) {
         // A network used twice is counted twice here and listed twice in users, so the countdown
         // below still ends at zero.
         ++pending[i];
         users[used].push_back(i);
      }
   // Of the networks ready, the one first in the document goes next: each
   // network comes as early as its uses allow, so a load that fails part-way
   // has read every network before the failing one that does not need it.
   std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
   for (std::size_t i = 0; i < count; ++i)
      if (pending[i] == 0) ready.push(i);
   order.clear();
   while (!ready.empty()) {
      order.push_back(ready.top());
      ready.pop();
      for (std::size_t user : users[order.back()])
         if (--pending[user] == 0) ready.push(user);
   }
   // A network on a cycle, or using one that is, keeps a count above zero and is missing from
   // order.
   return order.size() == count;
}

// Needs an order that leaves at least one network out, as dependencyOrder gives when it returns
// false. With uses {{1},{2},{1}} and an empty order the walk goes 0, 1, 2, 1 and returns 1;
// network 0 only leads to the cycle, which is why the first one left out is not a good enough
// answer.
std::size_t networkOnCycle(const std::vector<std::vector<std::size_t>> &uses, const std::vector<std::size_t> &order) {
   std::vector<bool> ordered(uses.size(), false);
   for (std::size_t i : order) ordered[i] = true;
   // Every network left out uses another one left out: following such uses
   // as many steps as there are networks ends on a cycle.
   std::size_t at = std::find(ordered.begin(), ordered.end(), false) - ordered.begin();
   for (std::size_t step = 0; step < uses.size(); ++step)
      for (std::size_t used : uses[at])
         if (!ordered[used]) {
            at = used;
            break;
         }
   return at;
}

UIDocument::UIDocument(std::string docName)
    : name(docName), path(std::move(docName)), probes(&UIProbeLink::getProbeDictionary()) {}

// Observers hear of the end first, while the networks are still in place.
UIDocument::~UIDocument() {
   notify([this](UIDocumentObserverIF *o) { o->notifyDestroyed(this); });
   // The networks go without their users following them: everything goes.
   for (UINetwork *net : std::exchange(networks, {})) {
      // With doc cleared, the network's destructor does not call back into this half-destroyed
      // document.
      net->doc = nullptr;
      delete net;
   }
}

// A network of the document hides a repository type of the same name. If neither is found,
// described stays false, which refreshInterface takes as a reason to leave the node alone. A null
// doc leaves just the repository.
NodeInterface UIDocument::interfaceOf(const UIDocument *doc, const std::string &type) {
   NodeInterface offered;
   if (UINetwork *net = doc ? doc->getNetworkNamed(type) : nullptr) {
      offered.described = true;
      for (const UINetTerminal *t : net->netTerminals) {
         // Conditions belong to the inside of the network and give its user nodes no terminal.
         if (t->getType() == UINetTerminal::CONDITION) continue;
         auto &list = t->getType() == UINetTerminal::INPUT ? offered.inputs : offered.outputs;
         // Several network terminals may share a name, but a user node gets one terminal for them,
         // with the type and description of the first.
         const bool taken = std::any_of(list.begin(), list.end(),
                                        [&](const ItemInfo &item) { return item.name == t->getName(); });
         if (!taken) list.push_back({t->getName(), t->getObjectType(), "", t->getDescription()});
      }
      for (const std::string &param : net->declaredParameters()) offered.params.push_back({param, "any", "", ""});
   } else if (const NodeInfo *info = UINodeRepository::Find(type)) {
      offered.described = true;
      for (const ItemInfo *item : info->inputs) offered.inputs.push_back(*item);
      for (const ItemInfo *item : info->outputs) offered.outputs.push_back(*item);
      for (const ItemInfo *item : info->params) offered.params.push_back(*item);
   }
   return offered;
}

void UIDocument::load() {
   const std::string text = readTextFile(path, "document");
   loadFromMemory(text.data(), static_cast<int>(text.size()));
}

void UIDocument::loadFromStream(std::istream &in, const std::string &source) {
   const std::string text = readText(in, source, "document");
   loadFromMemory(text.data(), static_cast<int>(text.size()));
}

void UIDocument::loadKeepingWhatWasRead() {
   const std::string text = readTextFile(path, "document");
   readContent(text.data(), text.size(), true);
}

// A null buffer is accepted only together with size 0.
void UIDocument::loadFromMemory(const char *buffer, int size) {
   if (size < 0 || (size > 0 && !buffer))
      throw new GeneralException("No document text to load", __FILE__, __LINE__);
   readContent(buffer, static_cast<std::size_t>(size), false);
}

// A failed read leaves this document untouched, unless keepReadPart is set: then the part read so
// far replaces the content, and the exception still reaches the caller.
void UIDocument::readContent(const char *text, std::size_t size, bool keepReadPart) {
   UIDocument fresh(name);
   try {
      DocumentXml::read(fresh, text, size);
   } catch (...) {
      if (keepReadPart) replaceContent(fresh);
      throw;
   }
   replaceContent(fresh);
}

// Takes everything but the name, the path and the observers from fresh. The notices come last, so
// observers see the complete new content with modified already false.
void UIDocument::replaceContent(UIDocument &fresh) {
   // The loop runs over a copy because each network's destructor takes it out of networks through
   // dropNetwork.
   for (UINetwork *net : std::vector<UINetwork *>(networks)) delete net;
   // Emptying the lists of fresh hands over ownership; otherwise its destructor would delete the
   // networks just moved.
   networks = std::exchange(fresh.networks, {});
   networksByName = std::exchange(fresh.networksByName, {});
   for (UINetwork *net : networks) net->doc = this;
   params = std::move(fresh.params);
   category = fresh.category;
   comments = fresh.comments;
   connectionPort = fresh.connectionPort;
   // Link ids go on from the highest one in the new content.
   lastLinkId = fresh.lastLinkId;
   modified = false;
   for (UINetwork *net : networks) notify([&](UIDocumentObserverIF *o) { o->notifyNetworkAdded(this, net); });
   notify([this](UIDocumentObserverIF *o) { o->notifyChanged(this); });
}

// The text is complete before the file is opened, so an error while building it does not truncate
// the existing file.
void UIDocument::save() {
   if (path.empty()) throw new GeneralException("The document has no path to save to", __FILE__, __LINE__);
   const std::string text = DocumentXml::write(*this);
   std::ofstream out(path, std::ios::binary | std::ios::trunc);
   out << text;
   // Closing flushes the buffer, so a write that fails only then still shows in the test below.
   out.close();
   if (!out) throw new GeneralException("Cannot write document file '" + path + "'", __FILE__, __LINE__);
   setModified(false);
}

void UIDocument::setPath(const std::string &newPath) {
   path = newPath;
   notify([this](UIDocumentObserverIF *o) { o->notifyPathChanged(this, path); });
}

// The caller owns the buffer and releases it with free. It ends in a zero byte that size does not
// count: a text of 3 characters takes 4 bytes and sets size to 3.
char *UIDocument::saveToMemory(int &size) const {
   const std::string text = DocumentXml::write(*this);
   // Refusing INT_MAX itself keeps the length with the zero byte within an int too.
   if (text.size() >= static_cast<std::size_t>(INT_MAX))
      throw new GeneralException("The document text is too large", __FILE__, __LINE__);
   char *buffer = static_cast<char *>(std::malloc(text.size() + 1));
   if (!buffer) throw new GeneralException("No memory for the document text", __FILE__, __LINE__);
   std::memcpy(buffer, text.c_str(), text.size() + 1);
   size = static_cast<int>(text.size());
   return buffer;
}

// All checks come before the network is made, so a refused call changes nothing. The document owns
// the result, which is in both the list and the index by the time observers hear of it.
UINetwork *UIDocument::addNetwork(const std::string &networkName, UINetwork::Type type) {
   if (networkName.empty()) throw new GeneralException("A network needs a name", __FILE__, __LINE__);
   if (getNetworkNamed(networkName))
      throw new GeneralException("The document already has a network named '" + networkName + "'", __FILE__,
                                 __LINE__);
   if (type != UINetwork::plain && type != UINetwork::iterator)
      throw new GeneralException("Unknown network type " + std::to_string(type), __FILE__, __LINE__);
   auto *net = new UINetwork(this, networkName, type);
   networks.push_back(net);
   networksByName.emplace(networkName, net);
   notify([&](UIDocumentObserverIF *o) { o->notifyNetworkAdded(this, net); });
   contentChanged();
   return net;
}

// Takes the network out without deleting it. It is called from removeNetwork and from the
// network's own destructor, and doc is cleared last so that observers can still get from the
// network to its document.
void UIDocument::dropNetwork(UINetwork *net) {
   std::erase(networks, net);
   // The entry goes only if it is this network's own; another network listed under the name keeps
   // its place.
   if (auto it = networksByName.find(net->name); it != networksByName.end() && it->second == net)
      networksByName.erase(it);
   notify([&](UIDocumentObserverIF *o) { o->notifyNetworkRemoved(this, net); });
   net->doc = nullptr;
}

// The pointer is only compared until it is found in the list, so null or a network of another
// document is ignored. With deleteIt false the caller becomes the owner.
void UIDocument::removeNetwork(UINetwork *net, bool deleteIt) {
   if (std::find(networks.begin(), networks.end(), net) == networks.end()) return;
   if (deleteIt) {
      // The destructor calls dropNetwork and contentChanged itself.
      delete net;
   } else {
      dropNetwork(net);
      contentChanged();
   }
}

UINetwork *UIDocument::getNetworkNamed(const std::string &networkName) const {
   const auto it = networksByName.find(networkName);
   return it == networksByName.end() ? nullptr : it->second;
}

// net->name must already be the new name. UINetwork::rename also calls this with the names swapped
// to undo a refused change.
void UIDocument::renamed(UINetwork *net, const std::string &oldName) {
   networksByName.erase(oldName);
   networksByName.emplace(net->name, net);
}

// Tells observers only when the flag flips, whereas contentChanged tells them of each change, even
// if the document was modified before.
void UIDocument::setModified(bool flag) {
   if (modified == flag) return;
   modified = flag;
   notify([this](UIDocumentObserverIF *o) { o->notifyChanged(this); });
}

void UIDocument::contentChanged() {
   modified = true;
   notify([this](UIDocumentObserverIF *o) { o->notifyChanged(this); });
}

void UIDocument::setCategory(const std::string &text) {
   if (category == text) return;
   category = text;
   notify([this](UIDocumentObserverIF *o) { o->notifyCategoryChanged(this, category); });
   contentChanged();
}

void UIDocument::setComments(const std::string &text) {
   if (comments == text) return;
   comments = text;
   notify([this](UIDocumentObserverIF *o) { o->notifyCommentsChanged(this, comments); });
   contentChanged();
}

std::vector<ItemInfo *> UIDocument::get_textParams() const {
   std::vector<ItemInfo *> list;
   for (const auto &param : params) list.push_back(param.get());
   return list;
}

void UIDocument::addParameterText(const std::string &paramName, const std::string &value, const std::string &type,
                                  const std::string &description) {
   if (paramName.empty()) throw new GeneralException("A document parameter needs a name", __FILE__, __LINE__);
   if (!isParameterType(type))
      throw new GeneralException("Unknown parameter type '" + type + "'", __FILE__, __LINE__);
   auto it = std::find_if(params.begin(), params.end(), [&](const auto &p) { return p->name == paramName; });
   // An existing record is overwritten in place, so pointers handed out by get_textParams stay
   // valid and adding a name twice leaves one record with the later values.
   ItemInfo *record = it != params.end() ? it->get() : params.emplace_back(new ItemInfo).get();
   *record = ItemInfo{paramName, type, value, description};
   notify([&](UIDocumentObserverIF *o) { o->notifyParametersChanged(this, record); });
   contentChanged();
}

// Counts up from the highest id used, so removing link 7 does not free its number. The result 0
// means that no id is left, and createLink then makes no link.
int UIDocument::nextLinkId() const { return lastLinkId == INT_MAX ? 0 : lastLinkId + 1; }

// Builds the use lists from node types; a type that names no network of this document adds no
// dependency.
bool UIDocument::hasSubnetCycle() const {
   std::unordered_map<const UINetwork *, std::size_t> position;
   for (std::size_t i = 0; i < networks.size(); ++i) position.emplace(networks[i], i);
   std::vector<std::vector<std::size_t>> uses(networks.size());
   for (std::size_t i = 0; i < networks.size(); ++i)
      for (const UINode *node : networks[i]->nodes)
         if (const UINetwork *used = getNetworkNamed(node->type)) uses[i].push_back(position.at(used));
   std::vector<std::size_t> order;
   return !dependencyOrder(uses, order);
}

// Follows node types from one network to the networks they name. A network reaches itself without
// a step, which lets checkNodeType refuse a node of its own network's type.
bool UIDocument::reaches(const UINetwork *from, const UINetwork *target) const {
   std::vector<const UINetwork *> pending{from};
   std::unordered_set<const UINetwork *> seen{from};
   while (!pending.empty()) {
      const UINetwork *net = pending.back();
      pending.pop_back();
      if (net == target) return true;
      for (const UINode *node : net->nodes)
         if (const UINetwork *used = getNetworkNamed(node->type); used && seen.insert(used).second)
            pending.push_back(used);
   }
   return false;
}

// Refreshing a node may delete a terminal that was a network terminal of the node's network, whose
// interface then changes too and brings control back here. The nested call just queues that
// network, and the outermost loop works the queue off in order. So if A holds a node of type B and
// B loses an input that A exposes, nodes of type A are refreshed after those of type B.
void UIDocument::propagateInterface(UINetwork *changed) {
   if (reading) return;
   pendingInterfaces.push_back(changed);
   if (propagating) return;
   propagating = true;
   while (!pendingInterfaces.empty()) {
      UINetwork *net = pendingInterfaces.front();
      pendingInterfaces.erase(pendingInterfaces.begin());
      // A queued network may have left the document meanwhile; comparing the pointer does not
      // touch it.
      if (std::find(networks.begin(), networks.end(), net) == networks.end()) continue;
      const NodeInterface offered = interfaceOf(this, net->name);
      for (UINetwork *user : std::vector<UINetwork *>(networks))
         for (UINode *node : user->getNodes())
            if (node->type == net->name) node->refreshInterface(offered);
   }
   propagating = false;
}

}  // namespace NV
