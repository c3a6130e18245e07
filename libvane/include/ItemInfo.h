#ifndef NV_ITEM_INFO_H
#define NV_ITEM_INFO_H

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace NV {

// One parameter or terminal description.
struct ItemInfo {
   std::string name;
   std::string type;
   std::string value;
   std::string description;

   bool operator==(const ItemInfo &) const = default;
};

// One node type of the repository; it owns its item records.
struct NodeInfo {
   enum Kind { builtin = 0, toolbox = 1 };

   std::vector<ItemInfo *> inputs;
   std::vector<ItemInfo *> outputs;
   std::vector<ItemInfo *> params;
   std::string category;  // ":"-separated path
   std::string description;
   std::string sourceFile;
   std::string requireList;
   std::string icon;
   int kind = toolbox;

   NodeInfo() = default;
   NodeInfo(const NodeInfo &) = delete;
   NodeInfo &operator=(const NodeInfo &) = delete;
   ~NodeInfo();
};

std::ostream &operator<<(std::ostream &out, const ItemInfo &info);
std::ostream &operator<<(std::ostream &out, const NodeInfo &info);

// The parameter types a document or a descriptor may name.
bool isParameterType(std::string_view type);

}  // namespace NV

#endif
