#ifndef NV_NODE_PARAMETERS_H
#define NV_NODE_PARAMETERS_H

// Reading a node's parameters beyond ParameterSet::get: optional ones, and
// ints that size something, which come from documents and so are bounded
// before anything is allocated from them.

#include <concepts>
#include <limits>
#include <map>
#include <optional>
#include <source_location>
#include <string>

#include "Node.h"
#include "node_refusal.h"

namespace NV {

struct NodeInfo;

// The value of an optional parameter, absent when the document leaves it out.
template <class T>
T optionalParameter(const ParameterSet &params, const std::string &name, T absent) {
   return params.exist(name) ? dereference_cast<T>(params.get(name)) : absent;
}

// The same, with no value standing for an absent one.
template <class T>
std::optional<T> optionalValue(const ParameterSet &params, const std::string &name) {
   if (!params.exist(name)) return std::nullopt;
   return dereference_cast<T>(params.get(name));
}

// An int parameter refused for node with the message refusal(value) unless
// minimum <= value <= maximum.
template <class Refusal>
   requires std::invocable<Refusal, int>
int boundedParameter(Node &node, const ParameterSet &params, const std::string &name, int minimum, int maximum,
                     Refusal refusal, std::source_location where = std::source_location::current()) {
   const int value = dereference_cast<int>(params.get(name));
   if (value < minimum || value > maximum) refuseFor(node, refusal(value), where);
   return value;
}

// The same, refused as "NAME is V, outside MIN to MAX".
inline int boundedParameter(Node &node, const ParameterSet &params, const std::string &name, int minimum,
                            int maximum, std::source_location where = std::source_location::current()) {
   return boundedParameter(
       node, params, name, minimum, maximum,
       [&](int value) {
          return name + " is " + std::to_string(value) + ", outside " + std::to_string(minimum) + " to " +
                 std::to_string(maximum);
       },
       where);
}

// An int parameter refused for node, as "NAME is V, above MAX", unless
// value <= maximum.
inline int cappedParameter(Node &node, const ParameterSet &params, const std::string &name, int maximum,
                           std::source_location where = std::source_location::current()) {
   return boundedParameter(
       node, params, name, std::numeric_limits<int>::min(), maximum,
       [&](int value) { return name + " is " + std::to_string(value) + ", above " + std::to_string(maximum); }, where);
}

// A run-time type name in the words documents use: "int", "float", "string",
// "Vector<float>"; the name itself when it cannot be read.
std::string plainTypeName(const std::string &mangled);

// When e is, or holds, a cast error that nothing has explained yet, explains
// it on the cast's own line with both types as people read them:
// " (Vector<ObjectRef> given where Vector<float> is expected)".
void explainCast(BaseException *e);

// When e is, or holds, a cast error met while a node read its parameters,
// explains it on the cast's own line: the node, the parameter holding a value
// of the type cast and the type wanted, in plain words. Of several parameters
// holding such values, declared (the node type's descriptor, may be null)
// picks the one declared as the type wanted; otherwise all are named.
void explainParameterCast(BaseException *e, const std::string &nodeName, const ParameterSet &params,
                          const NodeInfo *declared);

// Why some of a node's parameters have no value, by parameter name: a
// subnet_param whose source was not given.
using AbsentParameters = std::map<std::string, std::string>;

// The message ParameterSet::get refuses an absent parameter with.
std::string missingParameterText(const std::string &name);

// When e is, or holds, the refusal of a parameter that absent explains, chains
// that reason to e. Answers what is to be thrown on.
BaseException *explainAbsentParameter(BaseException *e, const AbsentParameters &absent);

}  // namespace NV

#endif
