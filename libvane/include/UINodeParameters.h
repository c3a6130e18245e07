#ifndef NV_UI_NODE_PARAMETERS_H
#define NV_UI_NODE_PARAMETERS_H

#include <string>
#include <vector>

#include "ItemInfo.h"

namespace NV {

class UINode;

// A node's parameters: the current records and, parallel to them, the
// defaults of the node's type. Callers edit the current records in place and
// then hand them back with updateNetParams.
class UINodeParameters {
 public:
   UINodeParameters(const UINodeParameters &) = delete;
   UINodeParameters &operator=(const UINodeParameters &) = delete;
   ~UINodeParameters();

   std::vector<ItemInfo *> &get_textParams() { return textParams; }
   std::vector<ItemInfo *> &get_defaultTextParams() { return defaultTextParams; }
   const std::vector<ItemInfo *> &get_textParams() const { return textParams; }
   const std::vector<ItemInfo *> &get_defaultTextParams() const { return defaultTextParams; }
   ItemInfo *getParamNamed(const std::string &name) const;
   UINode *getNode() const { return node; }

   // Takes the edited records: a record of another list is copied into the
   // current record of the same name. Marks the document modified and tells
   // the node's observers.
   void updateNetParams(std::vector<ItemInfo *> &params);

 private:
   friend class UINode;
   friend class DocumentReader;

   explicit UINodeParameters(UINode *node);
   // Defaults become the type's; each stored record sets the type and value of
   // the parameter of its name, one it does not name has no value, and one
   // the type lacks is kept when it has a value. Answers whether the current
   // list changed.
   bool rebuild(const std::vector<ItemInfo> &defaults, const std::vector<ItemInfo> &stored);
   void clear();

   UINode *node;
   std::vector<ItemInfo *> textParams;
   std::vector<ItemInfo *> defaultTextParams;
};

}  // namespace NV

#endif
