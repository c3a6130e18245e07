#ifndef NV_UI_NETWORK_H
#define NV_UI_NETWORK_H

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ItemInfo.h"
#include "ObserverList.h"

namespace NV {

class UIDocument;
class UINode;
class UILink;
class UINote;
class UITerminal;
class UINetTerminal;

// One network of a document: nodes, links between their terminals, notes, and
// the network terminals that make its interface when another network uses it
// as a node type. Every change is told to the network's observers before the
// call returns; an item's removal notice comes while the item still exists.
class UINetwork {
 public:
   enum Type { plain = 0, iterator = 1 };

   class UINetworkObserverIF {
    public:
      virtual void notifyChanged(const UINetwork *) {}
      virtual void notifyNodeRemoved(const UINetwork *net, const UINode *) { notifyChanged(net); }
      virtual void notifyNodeAdded(const UINetwork *net, const UINode *) { notifyChanged(net); }
      virtual void notifyLinkRemoved(const UINetwork *net, const UILink *) { notifyChanged(net); }
      virtual void notifyLinkAdded(const UINetwork *net, const UILink *) { notifyChanged(net); }
      virtual void notifyNoteRemoved(const UINetwork *net, const UINote *) { notifyChanged(net); }
      virtual void notifyNoteAdded(const UINetwork *net, const UINote *) { notifyChanged(net); }
      virtual void notifyNetTerminalRemoved(const UINetwork *net, const UINetTerminal *) {
         notifyChanged(net);
      }
      virtual void notifyNetTerminalAdded(const UINetwork *net, const UINetTerminal *) {
         notifyChanged(net);
      }
      // The old name, then the new one.
      virtual void notifyNameChanged(const UINetwork *net, const std::string &, const std::string &) {
         notifyChanged(net);
      }
      virtual void notifyDescriptionChanged(const UINetwork *net, const std::string &) {
         notifyChanged(net);
      }
      virtual void notifyDestroyed(const UINetwork *net) { notifyChanged(net); }
      virtual ~UINetworkObserverIF() = default;
   };

   UINetwork(const UINetwork &) = delete;
   UINetwork &operator=(const UINetwork &) = delete;
   // Takes its items down (links, then nodes, then notes; each announced),
   // then tells its observers notifyDestroyed.
   virtual ~UINetwork();

   std::string getName() const { return name; }
   UIDocument *getDocument() const { return doc; }
   Type getType() const { return type; }
   std::string getDescription() const { return description; }
   std::vector<UINode *> getNodes() const { return nodes; }
   std::vector<UILink *> getLinks() const { return links; }
   std::vector<UINote *> getNotes() const { return notes; }
   std::vector<UINetTerminal *> getNetTerminals() const { return netTerminals; }
   UINode *getNodeNamed(const std::string &nodeName) const;

   // Refuses (throws) an empty name, a name another network has, and a name
   // that would make a network contain itself. Nodes of the old type follow.
   virtual void rename(const std::string &newName);
   void setDescription(const std::string &text);

   // Makes and adds the node. Refuses (throws) an empty name or type, a name
   // the network has, and a type that would make the network contain itself.
   UINode *createNode(const std::string &nodeName, const std::string &nodeType, double x, double y);
   // Adds a node that no network holds (one removed without deletion); a
   // node already here is left as it is.
   void addNode(UINode *node);
   // With deleteIt false the node leaves (its links are deleted) and belongs
   // to the caller. Items of other networks are ignored.
   void removeNode(UINode *node, bool deleteIt = true);

   // Links an output to an input of this network's nodes; null when refused:
   // a terminal missing or of another network, wrong directions, the pair
   // already linked, or the input already fed. Links are drawn straight, so
   // bend points are not kept.
   UILink *createLink(UITerminal *from, UITerminal *to, const char *points = nullptr, int count = 0);
   // Why createLink would refuse the pair, empty when it would not.
   std::string linkRefusal(const UITerminal *from, const UITerminal *to) const;
   void removeLink(UILink *link, bool deleteIt = true);

   UINote *createNote(const std::string &label, const std::string &text, double x, double y,
                      bool visible);
   void removeNote(UINote *note, bool deleteIt = true);

   // Appends a record for each parameter the network takes from its user
   // (the values its nodes' subnet_param parameters name) that the list lacks
   // by name. The records belong to the network.
   void insertNetParams(std::vector<ItemInfo *> &params);
   // Brings the terminals and parameters of every node whose type is this
   // network in line with its interface.
   void interfaceChangeNotify();

   void registerEvents(UINetworkObserverIF *observer) { observers.add(observer); }
   void unregisterEvents(UINetworkObserverIF *observer) { observers.remove(observer); }

 private:
   friend class UIDocument;
   friend class UINode;
   friend class UITerminal;
   friend class UINetTerminal;
   friend class UINodeParameters;
   friend class UILink;
   friend class UINote;
   friend class DocumentReader;

   UINetwork(UIDocument *doc, std::string name, Type type);

   std::vector<std::string> declaredParameters() const;
   UINode *makeNode(const std::string &nodeName, const std::string &nodeType, double x, double y);
   UILink *makeLink(UITerminal *from, UITerminal *to, int id);
   // Take an item out of the lists and announce it, the caller deleting it;
   // each answers whether the network's interface changed. A node's links
   // and network terminals go first.
   bool drop(UILink *link);
   bool drop(UINetTerminal *terminal);
   bool drop(UINode *node);
   bool drop(UINote *note);
   // An item leaves: announced, then its consequences.
   template <class Item>
   void leave(Item *item) {
      if (drop(item)) interfaceChangeNotify();
      contentChanged();
   }
   // Deleting an item of this network makes it leave (its destructor does).
   template <class Item>
   void removeItem(Item *item, bool deleteIt) {
      if (!item || item->net != this) return;
      if (deleteIt) delete item;
      else leave(item);
   }
   void attachNetTerminal(UINetTerminal *terminal);
   void checkNodeName(const std::string &nodeName) const;
   void checkNodeType(const std::string &nodeType) const;
   void contentChanged();
   template <class F>
   void notify(F &&call) const {
      observers.notify(call);
   }

   UIDocument *doc;
   std::string name;
   Type type;
   std::string description;
   std::vector<UINode *> nodes;
   std::unordered_map<std::string, UINode *> nodesByName;
   std::vector<UILink *> links;
   std::vector<UINote *> notes;
   std::vector<UINetTerminal *> netTerminals;
   std::vector<std::unique_ptr<ItemInfo>> declaredRecords;
   ObserverList<UINetworkObserverIF> observers;
};

}  // namespace NV

#endif
