#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ObjectParser.h"
#include "UINodeRepository.h"
#include "node_rig.h"

using namespace NV;
using namespace NV::test;

namespace {

// The node types of the descriptor beside the built plug-in, in name order.
std::vector<std::string> describedTypes() {
   UINodeRepository::Scan(std::vector<std::string>{AUDIO_TOOLBOX_DIR});
   std::vector<std::string> types;
   for (const auto &[type, info] : *UINodeRepository::GlobalRepository())
      if (info->kind == NodeInfo::toolbox) types.push_back(type);
   return types;
}

}  // namespace

// The order of registration is checked where the runner loads the toolbox.
TEST(AudioToolbox, LoadingRegistersExactlyTheDescribedTypes) {
   std::vector<std::string> registered = audioToolboxTypes();
   std::sort(registered.begin(), registered.end());
   EXPECT_EQ(registered, describedTypes());
}

// Each registered type has a descriptor, and a node built with its defaults
// declares exactly the described terminals.
TEST(AudioToolbox, DescriptorsAgreeWithTheRegisteredTypes) {
   const std::vector<std::string> &registered = audioToolboxTypes();
   UINodeRepository::Scan(std::vector<std::string>{AUDIO_TOOLBOX_DIR});
   EXPECT_EQ(checkNodeDescriptors(registered), std::vector<std::string>{});
   UINodeRepository::Scan(std::vector<std::string>{});
}
