/*
 * Loads the toolbox library at run time and compares the registered node names before and after,
 * so that types registered earlier by the test program do not count. The model types must then be
 * creatable by name, and the added nodes must have matching descriptors in the toolbox directory.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Node.h"
#include "Object.h"
#include "UINodeRepository.h"

using namespace NV;

TEST(VQToolbox, RegistersItsNodeAndModelTypesWithDescriptors) {
   const std::vector<std::string> before = Node::nodeTypeNames();
   // The handle is not closed, so the code behind the registered types stays loaded for the checks
   // below.
   ASSERT_NE(dlopen(VQ_TOOLBOX_DIR "/libvecquant.tlb", RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();
   const std::vector<std::string> after = Node::nodeTypeNames();
   std::vector<std::string> added;
   // set_difference needs both name lists in sorted order.
   std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
   EXPECT_EQ(added, (std::vector<std::string>{"CMCalc", "CMTrain", "FMapCalc", "FMapTrain", "MMIScore", "MMITrain",
                                              "MSVQTrain", "RBFTrain", "VQClass", "VQCloseness", "VQTrain",
                                              "VQWeightMeans", "VQuantize", "VQuantizeDiff"}));
   for (const std::string &type : added) EXPECT_EQ(Node::getXPM(type), nullptr) << type;
   for (const char *model : {"KMeans", "MSVQ", "RBF", "Cell", "CodebookMap", "FeatureMap"}) EXPECT_EQ(Object::newObject(model)->className(), model);

   UINodeRepository::Scan(std::vector<std::string>{VQ_TOOLBOX_DIR});
   EXPECT_EQ(checkNodeDescriptors(added), std::vector<std::string>{});
   UINodeRepository::Scan(std::vector<std::string>{});
}
