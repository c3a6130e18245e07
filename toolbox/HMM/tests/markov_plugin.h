#ifndef NV_MARKOV_PLUGIN_H
#define NV_MARKOV_PLUGIN_H

// Loads libmarkov.tlb once per process (never unloaded: the engine keeps its
// factories) and answers the node types that loading it registered, in
// registration order, whichever test asks first.

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Node.h"

namespace NV::test {

inline const std::vector<std::string> &markovToolboxTypes() {
   static const std::vector<std::string> added = [] {
      const std::size_t before = Node::nodeTypesInRegistrationOrder().size();
      if (!dlopen(MARKOV_TOOLBOX_DIR "/libmarkov.tlb", RTLD_NOW | RTLD_LOCAL)) throw std::runtime_error(dlerror());
      const std::vector<std::string> after = Node::nodeTypesInRegistrationOrder();
      return std::vector<std::string>(after.begin() + static_cast<std::ptrdiff_t>(before), after.end());
   }();
   return added;
}

}  // namespace NV::test

#endif
