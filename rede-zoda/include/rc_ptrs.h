#ifndef NV_RC_PTRS_H
#define NV_RC_PTRS_H

#include <iostream>
#include <utility>

#include "Object.h"

namespace NV {

extern ObjectRef nilObject;

typedef ObjectRef (*conv_func)(ObjectRef);

// The process-wide table of conversion functions: run-time type of the object,
// then requested type. Filled while libraries load, only read afterwards.
class Conversion {
 public:
   static TypeMap<TypeMap<conv_func>> &conv_table();

   template <class T>
   static ObjectRef convertTo(ObjectRef in);

   template <class From, class To>
   static int addConvFunction(conv_func f) {
      conv_table()[&typeid(From)][&typeid(To)] = f;
      return 0;
   }
};

// Intrusive reference-counted handle, one pointer wide. Built from a raw
// pointer it adopts the maker's count.
template <class T>
class RCPtr {
   template <class Z>
   friend class RCPtr;

   T *ptr;

   [[noreturn]] static void nullAccess() {
      throw new GeneralException("Dereferencing a null handle", __FILE__, __LINE__);
   }

   // The converting steps shared by construction and assignment: the object
   // itself when it is a T, else whatever the conversion table makes of it.
   template <class Z>
   static T *adopt(const RCPtr<Z> &other) {
      Z *z = other.ptr;
      if (!z) return nullptr;
      if (T *t = dynamic_cast<T *>(z)) {
         t->ref();
         return t;
      }
      ObjectRef converted = Conversion::convertTo<T>(ObjectRef(other));
      T *t = dynamic_cast<T *>(converted.get());
      if (!t)
         throw new GeneralException("Something is wrong in RCPtr::operator=, this should not happen.",
                                    __FILE__, __LINE__);
      t->ref();
      return t;
   }

 public:
   typedef T element_type;

   RCPtr(T *p = nullptr) : ptr(p) {}
   RCPtr(const RCPtr &other) : ptr(other.ptr) { acquire(); }
   RCPtr(RCPtr &&other) noexcept : ptr(other.ptr) { other.ptr = nullptr; }
   template <class Z>
   RCPtr(const RCPtr<Z> &other) : ptr(adopt(other)) {}

   ~RCPtr() { release(); }

   void release() {
      if (T *p = ptr) {
         ptr = nullptr;
         p->unref();
      }
   }
   void acquire() {
      if (ptr) ptr->ref();
   }

   RCPtr &operator=(const RCPtr &other) {
      if (this == &other) return *this;
      T *old = ptr;
      ptr = other.ptr;
      acquire();
      if (old) old->unref();
      return *this;
   }
   RCPtr &operator=(RCPtr &&other) noexcept {
      if (this != &other) std::swap(ptr, other.ptr);
      return *this;
   }
   template <class Z>
   RCPtr &operator=(const RCPtr<Z> &other) {
      if (static_cast<const void *>(&other) == static_cast<const void *>(this)) return *this;
      T *taken = adopt(other);
      T *old = ptr;
      ptr = taken;
      if (old) old->unref();
      return *this;
   }
   RCPtr &operator=(T *p) {
      if (p == ptr) return *this;
      release();
      ptr = p;
      return *this;
   }
   template <class Z>
   RCPtr &operator=(Z *p) {
      T *t = dynamic_cast<T *>(p);
      if (p && t == ptr) return *this;
      if (!t) throw new PtrCastException<Z, T>(p);
      release();
      ptr = t;
      return *this;
   }

   T &operator*() const {
      if (!ptr) nullAccess();
      return *ptr;
   }
   T *operator->() const {
      if (!ptr) nullAccess();
      return ptr;
   }
   T *get() const { return ptr; }
};

template <class T>
ObjectRef Conversion::convertTo(ObjectRef in) {
   TypeMap<TypeMap<conv_func>> &table = conv_table();
   const Object &held = *in;
   auto row = table.find(&typeid(held));
   if (row == table.end()) {
      std::cerr << "Cannot cast\nThis needs to throw an exception\n";
      return nilObject;
   }
   auto entry = row->second.find(&typeid(T));
   if (entry == row->second.end()) {
      std::cerr << "Cannot cast this to type requested\nThis needs to throw an exception\n";
      return nilObject;
   }
   return entry->second(in);
}

// Defining dummy_var registers a conversion when the library loads:
//   NV_REGISTER_CONVERSION(From, To, function)
template <class From, class To>
class dummy_conv_table_init_class {
 public:
   static int dummy_var;
};

#define NV_REGISTER_CONVERSION(From, To, function)                                      \
   template <>                                                                          \
   int NV::dummy_conv_table_init_class<From, To>::dummy_var =                           \
       NV::Conversion::addConvFunction<From, To>(function)

// A null handle prints "nil": the text of an empty slot.
template <class T>
std::ostream &operator<<(std::ostream &out, const RCPtr<T> &ref) {
   if (ref.get())
      ref->printOn(out);
   else
      out << "nil";
   return out;
}

}  // namespace NV

#endif
