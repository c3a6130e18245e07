#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "Node.h"
#include "Object.h"
#include "UINodeRepository.h"

using namespace NV;

// Loading the plug-in registers exactly the toolbox's node types, each with a
// descriptor that agrees with it, and its model types.
TEST(MarkovToolbox, RegistersNodeTypesWithDescriptors) {
   const std::vector<std::string> before = Node::nodeTypeNames();
   ASSERT_NE(dlopen(MARKOV_TOOLBOX_DIR "/libmarkov.tlb", RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();
   const std::vector<std::string> after = Node::nodeTypeNames();
   std::vector<std::string> added;
   std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
   EXPECT_EQ(added, (std::vector<std::string>{"AdaptMAP", "DiagGMMScore", "DiagGMMSetScore", "DiagGMMTrain", "GMMScore",
                                              "GMMTrain", "MakeDiagGMM", "MarkovProb", "TransMatrix"}));
   for (const std::string &type : added) EXPECT_EQ(Node::getXPM(type), nullptr) << type;
   for (const char *model : {"Mean", "DiagonalCovariance", "Gaussian", "GMM", "DiagGMM", "CovarianceSet", "MeanSet",
                             "GaussianSet", "GMMSet", "AcousticModel", "AudioInfo"})
      EXPECT_EQ(Object::newObject(model)->className(), model);

   UINodeRepository::Scan(std::vector<std::string>{MARKOV_TOOLBOX_DIR});
   EXPECT_EQ(checkNodeDescriptors(added), std::vector<std::string>{});
   UINodeRepository::Scan(std::vector<std::string>{});
}
