// The one registration test of every toolbox, built into its node tests and
// fed by its CMake list: toolbox_types.h, written at configure time, gives
// the suite name, the node types in the order the plug-in registers them and
// the object types it adds.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Node.h"
#include "Object.h"
#include "UINodeRepository.h"
#include "plugin.h"
#include "toolbox_types.h"

using namespace NV;
using namespace NV::test;

namespace {

// The node types of the descriptor beside the built plug-in, in name order.
std::vector<std::string> describedTypes() {
   std::vector<std::string> types;
   for (const auto &[type, info] : *UINodeRepository::GlobalRepository())
      if (info->kind == NodeInfo::toolbox) types.push_back(type);
   return types;
}

}  // namespace

// Loading the plug-in registers exactly the listed node types, in the list's
// order, none with a picture; the descriptor describes exactly those, and a
// node of each, built with the descriptor's defaults, declares exactly the
// described terminals. Every listed object type can be made by name.
TEST(NORVANE_TOOLBOX_SUITE, RegistersItsListedTypesWithDescriptors) {
   const std::vector<std::string> listed{NORVANE_TOOLBOX_NODE_TYPES};
   EXPECT_EQ(toolboxTypes(), listed);
   for (const std::string &type : toolboxTypes()) EXPECT_EQ(Node::getXPM(type), nullptr) << type;
   for (const std::string &model : std::vector<std::string>{NORVANE_TOOLBOX_MODEL_TYPES})
      EXPECT_EQ(Object::newObject(model)->className(), model);

   UINodeRepository::Scan(std::vector<std::string>{NORVANE_TEST_TOOLBOX_DIR});
   std::vector<std::string> sorted = listed;
   std::sort(sorted.begin(), sorted.end());
   EXPECT_EQ(describedTypes(), sorted);
   EXPECT_EQ(checkNodeDescriptors(toolboxTypes()), std::vector<std::string>{});
   UINodeRepository::Scan(std::vector<std::string>{});
}
