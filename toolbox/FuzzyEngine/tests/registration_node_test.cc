/*
 * Loads the toolbox library into the test process and compares the node types it adds with a fixed
 * list. It then builds the object types among them by name and checks the descriptors of the added
 * nodes.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Node.h"
#include "Object.h"
#include "UINodeRepository.h"

using namespace NV;

TEST(FuzzyToolbox, RegistersNodeTypesWithDescriptors) {
   // Types registered before the load are counted and skipped, so only what the library appends is
   // compared.
   const std::size_t before = Node::nodeTypesInRegistrationOrder().size();
   ASSERT_NE(dlopen(FUZZY_TOOLBOX_DIR "/libfuzzy.tlb", RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();
   const std::vector<std::string> after = Node::nodeTypesInRegistrationOrder();
   std::vector<std::string> added(after.begin() + static_cast<std::ptrdiff_t>(before), after.end());
   // Sorting makes the comparison independent of the order in which the library registers its
   // types.
   std::sort(added.begin(), added.end());
   EXPECT_EQ(added, (std::vector<std::string>{"FuzzyModelExec", "FuzzyRule", "FuzzySet", "GenericModel",
                                              "InferenceModel", "TrapezoidalFunction", "TriangularFunction"}));
   for (const char *type : {"TrapezoidalFunction", "TriangularFunction", "FuzzySet", "FuzzyRule", "GenericModel",
                            "InferenceModel"})
      EXPECT_EQ(Object::newObject(type)->className(), type);
   UINodeRepository::Scan(std::vector<std::string>{FUZZY_TOOLBOX_DIR});
   EXPECT_EQ(checkNodeDescriptors(added), std::vector<std::string>{});
   UINodeRepository::Scan(std::vector<std::string>{});
}
