#ifndef NV_OBJECTREF_H
#define NV_OBJECTREF_H

#include <atomic>
#include <string>

#include "net_types.h"

namespace NV {

// The run-time type name of a handle's object, as the cast failures report it.
inline const char *heldTypeName(const ObjectRef &ref) {
   const Object *held = ref.get();
   if (!held) return "null";
   const Object &object = *held;
   return typeid(object).name();
}

template <class T>
T &dereference_cast(const ObjectRef &ref) {
   GenericType<T> *held = dynamic_cast<GenericType<T> *>(ref.get());
   if (!held) throw new CastException<T>(heldTypeName(ref));
   return held->val();
}

template <class T>
T &object_cast(const ObjectRef &ref) {
   T *held = dynamic_cast<T *>(ref.get());
   if (!held) throw new CastException<T>(heldTypeName(ref));
   return *held;
}

template <class T>
T object_ptr_cast(const ObjectRef &ref) {
   T held = dynamic_cast<T>(ref.get());
   if (!held) throw new CastException<T>(heldTypeName(ref));
   return held;
}

// The registered name of T, or "unknown". Only a found name is kept: plug-ins
// load one after another and may register T after the first question.
template <class T>
std::string ObjectGetClassName() {
   static std::atomic<_ObjectFactory *> found{nullptr};
   _ObjectFactory *factory = found.load(std::memory_order_acquire);
   if (!factory) {
      factory = Object::factoryOfType(typeid(T));
      if (!factory) return "unknown";
      found.store(factory, std::memory_order_release);
   }
   return factory->getName();
}

}  // namespace NV

#endif
