#ifndef NV_UI_NODE_H
#define NV_UI_NODE_H

#include <memory>
#include <string>
#include <vector>

#include "ObserverList.h"
#include "UINetTerminal.h"
#include "UINodeParameters.h"
#include "UITerminal.h"

namespace NV {

class UINetwork;
struct NodeInterface;

// One node of a network: a name unique in its network, a type (a node type of
// the repository or another network of the document), a position, terminals
// and parameters. Made by UINetwork::createNode.
class UINode {
 public:
   class UINodeObserverIF {
    public:
      virtual void notifyChanged(const UINode *) {}
      virtual void notifyTerminalRemoved(const UINode *node, const UITerminal *) { notifyChanged(node); }
      virtual void notifyTerminalAdded(const UINode *node, const UITerminal *) { notifyChanged(node); }
      virtual void notifyParametersChanged(const UINode *node, const UINodeParameters *) {
         notifyChanged(node);
      }
      virtual void notifyDestroyed(const UINode *node) { notifyChanged(node); }
      virtual void notifyPositionChanged(const UINode *node, double, double) { notifyChanged(node); }
      virtual void notifyNameChanged(const UINode *node, const std::string &) { notifyChanged(node); }
      virtual void notifyTypeChanged(const UINode *node, const std::string &) { notifyChanged(node); }
      virtual ~UINodeObserverIF() = default;
   };

   UINode(const UINode &) = delete;
   UINode &operator=(const UINode &) = delete;
   // Removes the node from its network (links first), then tells its
   // observers notifyDestroyed.
   virtual ~UINode();

   std::string getName() const { return name; }
   std::string getType() const { return type; }
   UINetwork *getNetwork() const { return net; }
   void getPos(double &x, double &y) const {
      x = xPos;
      y = yPos;
   }
   std::vector<UITerminal *> getInputs() const { return inputs; }
   std::vector<UITerminal *> getOutputs() const { return outputs; }
   UITerminal *getInputNamed(const std::string &terminalName) const;
   UITerminal *getOutputNamed(const std::string &terminalName) const;
   UINodeParameters *getParameters() const { return parameters.get(); }

   void setPos(double x, double y);
   // Refuses (throws) an empty name or one another node of the network has.
   virtual void rename(const std::string &newName);
   // A terminal of the user's: INPUT adds an input, any other kind an output.
   // Refuses (throws) an empty name or one the node already has that way.
   UITerminal *addTerminal(const std::string &terminalName, UINetTerminal::NetTermType kind,
                           const std::string &objectType = "any", const std::string &description = "");

   void registerEvents(UINodeObserverIF *observer) { observers.add(observer); }
   void unregisterEvents(UINodeObserverIF *observer) { observers.remove(observer); }

 private:
   friend class UINetwork;
   friend class UITerminal;
   friend class UINodeParameters;
   friend class UINetTerminal;
   friend class UIDocument;
   friend class DocumentReader;

   UINode(UINetwork *net, std::string name, std::string type, double x, double y);

   std::vector<UITerminal *> &terminals(bool input) { return input ? inputs : outputs; }
   UITerminal *appendTerminal(const ItemInfo &declared, bool input, bool added);
   // Brings the terminals and parameters in line with the type's interface.
   void refreshInterface(const NodeInterface &offered);
   void retype(const std::string &newType);
   template <class F>
   void notify(F &&call) const {
      observers.notify(call);
   }

   UINetwork *net;
   std::string name;
   std::string type;
   double xPos;
   double yPos;
   std::vector<UITerminal *> inputs;
   std::vector<UITerminal *> outputs;
   std::unique_ptr<UINodeParameters> parameters;
   ObserverList<UINodeObserverIF> observers;
};

}  // namespace NV

#endif
