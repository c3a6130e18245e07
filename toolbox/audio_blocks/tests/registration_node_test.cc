#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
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

// A descriptor default as the engine types document parameters; an empty
// value leaves the parameter out.
ObjectRef typedDefault(const ItemInfo &param) {
   if (param.type == "int") return intObject(std::stoi(param.value));
   if (param.type == "float") return floatObject(std::stof(param.value));
   if (param.type == "bool") return boolObject(param.value == "true" || param.value == "1");
   if (param.type == "string") return textObject(param.value);
   return parse(param.value);
}

std::vector<std::string> namesOf(const std::vector<ItemInfo *> &items) {
   std::vector<std::string> names;
   for (const ItemInfo *item : items) names.push_back(item->name);
   std::sort(names.begin(), names.end());
   return names;
}

}  // namespace

TEST(AudioToolbox, LoadingRegistersExactlyTheDescribedTypes) {
   const std::vector<std::string> &registered = audioToolboxTypes();
   EXPECT_EQ(registered, describedTypes());
   for (const std::string &type : registered) EXPECT_EQ(Node::getXPM(type), nullptr) << type;
}

// Each described type, built with the descriptor's defaults, declares the
// described terminals. The repository checker of the engine will stand here.
TEST(AudioToolbox, DescriptorDefaultsBuildNodesWithTheDescribedTerminals) {
   audioToolboxTypes();
   for (const std::string &type : describedTypes()) {
      SCOPED_TRACE(type);
      const NodeInfo &info = *UINodeRepository::Find(type);
      ParameterSet params;
      for (const ItemInfo *param : info.params)
         if (!param->value.empty()) params.add(param->name, typedDefault(*param));
      std::unique_ptr<Node> node;
      try {
         node.reset(Node::getFactoryNamed(type)->Create("node", params));
      } catch (BaseException *e) {
         std::ostringstream text;
         e->print(text);
         delete e;
         ADD_FAILURE() << text.str();
         continue;
      }
      std::vector<std::string> inputs;
      for (const NodeInput &in : node->getInputs()) inputs.push_back(in.name);
      std::sort(inputs.begin(), inputs.end());
      std::vector<std::string> outputs = node->getOutputNames();
      std::sort(outputs.begin(), outputs.end());
      EXPECT_EQ(inputs, namesOf(info.inputs));
      EXPECT_EQ(outputs, namesOf(info.outputs));
   }
   UINodeRepository::Scan(std::vector<std::string>{});
}
