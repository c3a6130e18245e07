/*
 * Checks that node descriptors and node classes agree: for each type it makes a node from its
 * descriptor's default parameters and compares the inputs and outputs that node declares with
 * those described. Findings are collected as lines of text, so one bad type does not stop the
 * check of the next; checkType() leaves a type at the first fault that bars the comparison.
 * descriptorDefaults() gives out the same defaults on their own and throws for a type without a
 * descriptor.
 */
#include <algorithm>
#include <memory>

#include "Node.h"
#include "UINodeRepository.h"
#include "docmodel_internal.h"

namespace NV {

namespace {

// A choice ("a;b") stands for its first value. Without a default, a
// parameter is either optional (left out) or required: neutral values serve
// the second try.
ObjectRef defaultValue(const ItemInfo &param) {
   if (!param.value.empty()) {
      const bool choice = param.type == "string" && param.value.find(';') != std::string::npos;
      return typedParameter(param.type, choice ? param.value.substr(0, param.value.find(';')) : param.value);
   }
   if (param.type == "int" || param.type == "float") return typedParameter(param.type, "0");
   if (param.type == "bool") return FalseObject;
   if (param.type == "object") return nilObject;
   return typedParameter(param.type, "");
}

// Leaves out subnet_param entries, which name a parameter of an enclosing network and have no
// value of their own.
ParameterSet defaultParameters(const NodeInfo &info, bool fillMissing) {
   ParameterSet params;
   for (const ItemInfo *param : info.params)
      if (param->type != "subnet_param" && (fillMissing || !param->value.empty()))
         params.add(param->name, defaultValue(*param));
   return params;
}

std::vector<std::string> sortedNames(const std::vector<ItemInfo *> &items) {
   std::vector<std::string> names;
   for (const ItemInfo *item : items) names.push_back(item->name);
   std::sort(names.begin(), names.end());
   return names;
}

// Names a and b give (a b), no names give ().
std::string listed(const std::vector<std::string> &names) {
   std::string text = "(";
   for (const std::string &name : names) text += (text.size() > 1 ? " " : "") + name;
   return text + ")";
}

void compareTerminals(const std::string &type, const char *kind, const std::vector<ItemInfo *> &described,
                      std::vector<std::string> declared, std::vector<std::string> &problems) {
   // Sorted on both sides: the order of terminals does not matter, but a name declared twice does.
   std::sort(declared.begin(), declared.end());
   const std::vector<std::string> expected = sortedNames(described);
   if (declared != expected)
      problems.push_back(type + ": the node declares " + kind + " " + listed(declared) + ", its descriptor " +
                         listed(expected));
}

void checkType(const std::string &type, std::vector<std::string> &problems) {
   const NodeInfo *info = UINodeRepository::Find(type);
   _NodeFactory *factory = Node::getFactoryNamed(type);
   if (!info || !factory) {
      problems.push_back(type + (info ? ": no node type of that name is registered" : ": no descriptor"));
      return;
   }
   // Tries each default alone first, so that a bad one is reported with its parameter's name and
   // not as a node that cannot be made.
   for (const ItemInfo *param : info->params) {
      if (param->type == "subnet_param" || param->value.empty()) continue;
      try {
         defaultValue(*param);
      } catch (BaseException *e) {
         problems.push_back(type + ": the default of parameter " + param->name + ": " + messageOf(e));
         return;
      }
   }
   auto defaults = [&](bool fillMissing) { return defaultParameters(*info, fillMissing); };
   std::unique_ptr<Node> node;
   try {
      ParameterSet given = defaults(false);
      // The first try leaves out what has no default. When the node refuses that, its exception is
      // deleted and neutral values are filled in; should this fail too, the outer catch reports
      // the second exception.
      try {
         node.reset(factory->Create(type, given));
      } catch (BaseException *e) {
         delete e;
         node.reset(factory->Create(type, defaults(true)));
      }
   } catch (BaseException *e) {
      problems.push_back(type + ": cannot be made with its descriptor's defaults: " + messageOf(e));
      return;
   }
   std::vector<std::string> inputs;
   for (const NodeInput &in : node->getInputs()) inputs.push_back(in.name);
   compareTerminals(type, "inputs", info->inputs, inputs, problems);
   compareTerminals(type, "outputs", info->outputs, node->getOutputNames(), problems);
}

}  // namespace

ParameterSet descriptorDefaults(const std::string &type) {
   const NodeInfo *info = UINodeRepository::Find(type);
   if (!info) throw new GeneralException("No descriptor for node type " + type, __FILE__, __LINE__);
   return defaultParameters(*info, false);
}

std::vector<std::string> checkNodeDescriptors(const std::vector<std::string> &types) {
   std::vector<std::string> problems;
   for (const std::string &type : types) checkType(type, problems);
   return problems;
}

}  // namespace NV
