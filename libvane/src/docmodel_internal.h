#ifndef NV_DOCMODEL_INTERNAL_H
#define NV_DOCMODEL_INTERNAL_H

#include <cstddef>
#include <string>
#include <vector>

#include "BaseException.h"
#include "ItemInfo.h"
#include "ObjectRef.h"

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

// Orders networks so that each comes after the networks its nodes use, and
// otherwise in document order; uses[i] lists the networks network i uses.
// False when they form a cycle: order then lacks the networks on or behind it.
bool dependencyOrder(const std::vector<std::vector<std::size_t>> &uses, std::vector<std::size_t> &order);
// After dependencyOrder failed: a network on a cycle (not merely one that
// uses a cycle).
std::size_t networkOnCycle(const std::vector<std::vector<std::size_t>> &uses, const std::vector<std::size_t> &order);

// What an exception says, on its own for a GeneralException; deletes it.
std::string messageOf(BaseException *e);

// The value that a parameter's text gives a node: an int, float or bool
// scalar, a String (types string and any), or the object that the generic
// reader makes of the text (object). A text that is no such value throws a
// BaseException* saying why. subnet_param names another parameter: callers
// resolve it.
ObjectRef typedParameter(const std::string &type, const std::string &text);

}  // namespace NV

#endif
