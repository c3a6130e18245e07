#ifndef NV_UI_TERMINAL_H
#define NV_UI_TERMINAL_H

#include <string>
#include <vector>

namespace NV {

struct ItemInfo;
class UINode;
class UILink;
class UINetTerminal;

// One input or output of a node. Its terminals come from the node type's
// description (or the sub-network's interface), from the node's own added
// terminals, and, for a type nobody describes, from the links that use them.
class UITerminal {
 public:
   UITerminal(const UITerminal &) = delete;
   UITerminal &operator=(const UITerminal &) = delete;
   // Removes it from its node: its links and network terminal go first, then
   // the node's observers hear notifyTerminalRemoved.
   ~UITerminal();

   std::string getName() const { return name; }
   std::string getType() const { return type; }
   std::string getDescription() const { return description; }
   UINode *getNode() const { return node; }
   bool isInputTerminal() const { return input; }
   UINetTerminal *getNetTerminal() const { return netTerminal; }
   // Added to its node by the user (stored in the document with the node).
   bool isAdded() const { return added; }
   std::vector<UILink *> getLinks() const { return links; }

   void removeNetTerminal();

 private:
   friend class UINode;
   friend class UINetwork;
   friend class UINetTerminal;

   UITerminal(UINode *node, const ItemInfo &declared, bool input, bool added);

   UINode *node;
   std::string name;
   std::string type;
   std::string description;
   bool input;
   bool added;
   UINetTerminal *netTerminal = nullptr;
   std::vector<UILink *> links;
};

}  // namespace NV

#endif
