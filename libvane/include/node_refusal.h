#ifndef NV_NODE_REFUSAL_H
#define NV_NODE_REFUSAL_H

// How a node refuses a frame or a parameter: a NodeException that names the
// node and the line of the check, frozen like the engine's own so that it
// outlives the node. Helpers that check on a node's behalf take the caller's
// location as a defaulted argument and pass it on, so the line reported is
// the node's own.
//
//    if (value < 0) refuseFor(*this, "START must not be negative");

#include <source_location>
#include <string>

#include "Node.h"

namespace NV {

[[noreturn]] inline void refuseFor(Node &node, const std::string &message,
                                   std::source_location where = std::source_location::current()) {
   auto *e = new NodeException(&node, message, where.file_name(), static_cast<int>(where.line()));
   e->freeze();
   throw e;
}

// Runs f; a refusal of a kernel (a GeneralException) becomes a refusal of
// node with the same message.
template <class F>
decltype(auto) asNodeFailure(Node &node, F &&f, std::source_location where = std::source_location::current()) {
   try {
      return f();
   } catch (GeneralException *e) {
      const std::string message = e->getMessage();
      delete e;
      refuseFor(node, message, where);
   }
}

}  // namespace NV

#endif
