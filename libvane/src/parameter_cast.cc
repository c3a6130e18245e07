#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ItemInfo.h"
#include "node_parameters.h"

namespace NV {

namespace {

void eraseAll(std::string &text, const std::string &part) {
   for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

GenericCastException *findCast(BaseException *e) {
   if (auto *cast = dynamic_cast<GenericCastException *>(e)) return cast;
   if (auto *stack = dynamic_cast<ExceptionStack *>(e))
      for (BaseException *member : stack->members())
         if (GenericCastException *cast = findCast(member)) return cast;
   return nullptr;
}

}  // namespace

std::string plainTypeName(const std::string &mangled) {
   int status = 0;
   std::unique_ptr<char, decltype(&std::free)> demangled(
       abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
   if (status != 0 || !demangled) return mangled;
   std::string name = demangled.get();
   eraseAll(name, "NV::");
   const std::string scalar = "NetCType<";
   if (name.starts_with(scalar) && name.ends_with(">")) return name.substr(scalar.size(), name.size() - scalar.size() - 1);
   if (name == "String") return "string";
   return name;
}

void explainParameterCast(BaseException *e, const std::string &nodeName, const ParameterSet &params,
                          const NodeInfo *declared) {
   GenericCastException *cast = findCast(e);
   // The innermost network that saw it knows the node best.
   if (!cast || !cast->explanation().empty()) return;
   const std::string given = cast->givenType();
   const std::string wanted = plainTypeName(cast->wantedType());
   std::vector<std::string> holders;
   for (const auto &[name, entry] : params)
      if (entry.first.get() && heldTypeName(entry.first) == given) holders.push_back(name);
   if (holders.empty()) return;
   // Of several, the one the descriptor declares as the type wanted.
   if (holders.size() > 1 && declared)
      for (const ItemInfo *param : declared->params)
         if (param->type == wanted && std::find(holders.begin(), holders.end(), param->name) != holders.end()) {
            holders = {param->name};
            break;
         }
   std::string names;
   for (std::size_t k = 0; k < holders.size(); ++k) names += (k == 0 ? "" : " or ") + holders[k];
   cast->explain(" (node " + nodeName + ": parameter " + names + " is given as " + plainTypeName(given) + " where " +
                 wanted + " is expected)");
}

}  // namespace NV
