/*
 * Loads the toolbox's shared library and checks what that added to the engine's process-wide
 * registries. The new node types come from comparing the registry before and after loading, and
 * the same list then drives the descriptor check, which needs the toolbox directory scanned first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Node.h"
#include "Object.h"
#include "UINodeRepository.h"
#include "markov_plugin.h"

using namespace NV;
using namespace NV::test;

// Loading the plug-in registers exactly the toolbox's node types, each with a
// descriptor that agrees with it, and its model types.
TEST(MarkovToolbox, RegistersNodeTypesWithDescriptors) {
   std::vector<std::string> added = markovToolboxTypes();
   // Sorting makes the comparison independent of registration order, which may follow the order of
   // static initialisers across the library's sources.
   std::sort(added.begin(), added.end());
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
