#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Node.h"
#include "QtDLManager.h"
#include "toolbox_types.h"  // the audio toolbox's

using namespace NV;

// The runner loads the audio toolbox as it loads every toolbox: the plug-in
// registers its types in the order its sources are linked, the toolbox's
// node list. (Its descriptors are checked with every toolbox's.)
TEST(ToolboxLoading, TheAudioToolboxRegistersItsTypesInLinkOrder) {
   const std::size_t before = Node::nodeTypesInRegistrationOrder().size();
   QtDLManager::instance()->scanDL(AUDIO_TOOLBOX_DIR);
   ASSERT_EQ(QtDLManager::getFailedLibraries().size(), 0);
   const std::vector<std::string> after = Node::nodeTypesInRegistrationOrder();
   const std::vector<std::string> added(after.begin() + static_cast<std::ptrdiff_t>(before), after.end());
   const std::vector<std::string> linkOrder{NORVANE_TOOLBOX_NODE_TYPES};
   EXPECT_EQ(added, linkOrder);
   QtDLManager::destroy();
}
