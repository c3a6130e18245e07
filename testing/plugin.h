#ifndef NV_TEST_PLUGIN_H
#define NV_TEST_PLUGIN_H

// Loads a toolbox plug-in into the test process, as the runner does. A
// toolbox's node tests are built with NORVANE_TEST_PLUGIN, the path of its
// built plug-in.

#include <dlfcn.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Node.h"
#include "one_node_rig.h"

namespace NV::test {

// Loads the plug-in at path once per process (never unloaded: the engine
// keeps its factories) and answers the node types that loading it
// registered, in registration order, whichever test asks first.
inline const std::vector<std::string> &loadPlugin(const std::string &path) {
   static std::map<std::string, std::vector<std::string>> loaded;
   if (auto found = loaded.find(path); found != loaded.end()) return found->second;
   const std::size_t before = Node::nodeTypesInRegistrationOrder().size();
   if (!dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) throw std::runtime_error(dlerror());
   const std::vector<std::string> after = Node::nodeTypesInRegistrationOrder();
   return loaded[path] = std::vector<std::string>(after.begin() + static_cast<std::ptrdiff_t>(before), after.end());
}

#ifdef NORVANE_TEST_PLUGIN
// The node types of the toolbox under test, loading its plug-in first.
inline const std::vector<std::string> &toolboxTypes() { return loadPlugin(NORVANE_TEST_PLUGIN); }

// A one-node rig whose node type comes from the toolbox under test.
class ToolboxRig : public OneNodeRig {
   static const std::string &loaded(const std::string &type) {
      toolboxTypes();
      return type;
   }

 public:
   ToolboxRig(const std::string &type, const ParameterSet &params, const Inputs &inputs = {})
       : OneNodeRig(loaded(type), params, inputs) {}
};

// What a node of the toolbox under test throws when asked for frame count of
// its output 0 while that output feeds every one of its inputs.
inline std::string selfFedFailure(const std::string &type, const ParameterSet &params, int count) {
   toolboxTypes();
   std::unique_ptr<Node> node(Node::getFactoryNamed(type)->Create("node", params));
   for (int in = 0; in < static_cast<int>(node->getInputs().size()); in++) node->connectToNode(in, node.get(), 0);
   return thrownText<NodeException>([&] { node->getOutput(0, count); });
}
#endif

}  // namespace NV::test

#endif
