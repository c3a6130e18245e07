/*
 * Frees and prints the description of a node with its inputs, outputs and parameters, and tells
 * which type names a parameter may have.
 */
#include "ItemInfo.h"

#include <array>

namespace NV {

// The node info owns its items, so an item must not stand in two lists, or it would be deleted
// twice.
NodeInfo::~NodeInfo() {
   for (auto *list : {&inputs, &outputs, &params})
      for (ItemInfo *item : *list) delete item;
}

std::ostream &operator<<(std::ostream &out, const ItemInfo &info) {
   out << "  name:  " << info.name << std::endl;
   out << "  type:  " << info.type << std::endl;
   out << "  value: " << info.value << std::endl;
   out << "  desc:  " << info.description << std::endl;
   return out;
}

std::ostream &operator<<(std::ostream &out, const NodeInfo &info) {
   const std::pair<const char *, const std::vector<ItemInfo *> *> lists[] = {
       {"INPUTS: ", &info.inputs}, {"OUTPUTS: ", &info.outputs}, {"PARAMETERS: ", &info.params}};
   // A title is printed even when its list is empty.
   for (const auto &[title, items] : lists) {
      out << title << std::endl;
      for (const ItemInfo *item : *items) out << *item;
   }
   out << "CATEGORY: " << info.category << std::endl;
   out << "DESCRIPTION: " << info.description << std::endl;
   out << "SOURCEFILE: " << info.sourceFile << std::endl;
   out << "REQUIRELIST: " << info.requireList << std::endl;
   out << "KIND: " << info.kind << std::endl;
   out << "ICON: " << info.icon << std::endl;
   return out;
}

// The match is exact and case-sensitive: "int" passes, "Int" and an empty type do not.
bool isParameterType(std::string_view type) {
   static constexpr std::array<std::string_view, 7> types = {"int",    "float",        "bool", "string",
                                                             "object", "subnet_param", "any"};
   for (std::string_view known : types)
      if (type == known) return true;
   return false;
}

}  // namespace NV
