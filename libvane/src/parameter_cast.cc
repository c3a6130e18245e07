/*
 * Adds to an exception already raised a text that tells the user which parameter caused it. Each
 * function searches the exception and, where it is a stack, its members depth first for an error
 * it can explain. A cast that already carries an explanation is left alone, so the first one given
 * stays.
 */
#include <algorithm>
#include <vector>

#include "ItemInfo.h"
#include "node_parameters.h"
#include "type_names.h"

namespace NV {

namespace {

// The first exception of type E in e or its chain for which wanted holds.
template <class E, class Wanted>
E *findIn(BaseException *e, Wanted wanted) {
   if (auto *found = dynamic_cast<E *>(e); found && wanted(*found)) return found;
   if (auto *stack = dynamic_cast<ExceptionStack *>(e))
      for (BaseException *member : stack->members())
         if (E *found = findIn<E>(member, wanted)) return found;
   return nullptr;
}

GenericCastException *firstCast(BaseException *e) {
   return findIn<GenericCastException>(e, [](const GenericCastException &) { return true; });
}

}  // namespace

std::string plainTypeName(const std::string &mangled) {
   const std::string name = readableTypeName(mangled);
   // Descriptors spell this type string, and the comparison with param->type below needs the same
   // spelling.
   return name == "String" ? "string" : name;
}

// The cast error knows only types, so the parameter is found by the type it holds. If A and B both
// hold the type given, the text says A or B, unless the descriptor declares one of them as the
// type wanted; then only that one is named.
void explainParameterCast(BaseException *e, const std::string &nodeName, const ParameterSet &params,
                          const NodeInfo *declared) {
   GenericCastException *cast = firstCast(e);
   // The innermost network that saw it knows the node best.
   if (!cast || !cast->explanation().empty()) return;
   const std::string given = cast->givenType();
   const std::string wanted = plainTypeName(cast->wantedType());
   std::vector<std::string> holders;
   for (const auto &[name, entry] : params)
      if (entry.first.get() && heldTypeName(entry.first) == given) holders.push_back(name);
   // The value did not come from a parameter, so the cast stays unexplained and explainCast can
   // still describe it.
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

std::string missingParameterText(const std::string &name) { return "Missing parameter " + name; }

// Explains only the first absent parameter whose message is found. The caller must go on with the
// returned pointer, which is e itself when nothing matched.
BaseException *explainAbsentParameter(BaseException *e, const AbsentParameters &absent) {
   for (const auto &[name, reason] : absent)
      if (findIn<GeneralException>(e, [&](const GeneralException &g) {
             return g.getMessage() == missingParameterText(name);
          }))
         return e->add(new GeneralException(reason, __FILE__, __LINE__));
   return e;
}

// The general form, naming only the two types, so it should run after explainParameterCast has had
// its chance.
void explainCast(BaseException *e) {
   GenericCastException *cast = firstCast(e);
   if (!cast || !cast->explanation().empty()) return;
   cast->explain(" (" + readableTypeName(cast->givenType()) + " given where " + readableTypeName(cast->wantedType()) +
                 " is expected)");
}

}  // namespace NV
