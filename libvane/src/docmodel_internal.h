#ifndef NV_DOCMODEL_INTERNAL_H
#define NV_DOCMODEL_INTERNAL_H

#include <cstddef>
#include <string>
#include <vector>

#include "ItemInfo.h"

namespace NV {

// What a node type offers a node: its terminals and parameter defaults.
// described is false for a type that neither the repository nor the
// document knows.
struct NodeInterface {
   bool described = false;
   std::vector<ItemInfo> inputs;
   std::vector<ItemInfo> outputs;
   std::vector<ItemInfo> params;
};

// Orders networks so that each comes after the networks its nodes use;
// uses[i] lists the networks network i uses. False when they form a cycle:
// order then lacks the networks on or behind it.
bool dependencyOrder(const std::vector<std::vector<std::size_t>> &uses, std::vector<std::size_t> &order);

}  // namespace NV

#endif
