#ifndef NV_VMETHOD_H
#define NV_VMETHOD_H

#include <string>
#include <typeinfo>

#include "Object.h"

namespace NV {

// The engine's table of named vector methods: a name receives a number the
// first time it is registered (0, 1, ...), and per number each vector type
// may have a function. Filled while libraries load, only read afterwards.
class VectorMethod {
 public:
   // Sets, or replaces, the function of method name for vectorType and
   // answers the method's number.
   static int registerMethod(const std::string &name, const std::type_info &vectorType, conv_func f);
   template <class V>
   static int add(const std::string &name, conv_func f) {
      return registerMethod(name, typeid(V), f);
   }
   // The number of a method, -1 when no library registered it.
   static int lookup(const std::string &name);
   // The function of method id for a vector type, null when there is none.
   static conv_func function(int id, const std::type_info &vectorType);
};

}  // namespace NV

#endif
