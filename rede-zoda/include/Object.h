#ifndef NV_OBJECT_H
#define NV_OBJECT_H

#include <iostream>
#include <map>
#include <string>
#include <typeinfo>

#include "BaseException.h"
#include "multithread.h"
#include "typemap.h"

namespace NV {

template <class T>
class RCPtr;
class Object;
typedef RCPtr<Object> ObjectRef;
class _ObjectFactory;

// Root of every value that travels in a network. Carries its own reference
// count, which is 1 when the object is made: the maker owns it.
class Object {
   AtomicCounter ref_count;

 public:
   Object() : ref_count(1) {}
   // A copy is a new object: the count is never copied.
   Object(const Object &) : ref_count(1) {}
   Object &operator=(const Object &) { return *this; }

   virtual ~Object() = default;

   // Ends the object once its count has dropped to zero; pooled types override.
   virtual void destroy() { delete this; }

   virtual void serialize(std::ostream &out) const;
   virtual void unserialize(std::istream &in);
   virtual void doesNotUnderstand(std::string method);
   virtual void printOn(std::ostream &out) const = 0;
   virtual bool isNil() const { return false; }
   virtual void prettyPrint(std::ostream &out) const { printOn(out); }
   virtual void readFrom(std::istream &) {
      throw new GeneralException("Trying to read undefined Object", __FILE__, __LINE__);
   }
   virtual ObjectRef clone();
   virtual const std::string &className() const;

   void ref() { ref_count.inc(); }
   void unref() {
      if (!ref_count.dec()) destroy();
   }
   int getRefCount() const { return ref_count.get(); }

   // Registries of the engine, filled while libraries load.
   static std::map<std::string, _ObjectFactory *> &ObjectFactoryDictionary();
   static TypeMap<_ObjectFactory *> &TypeidDictionary();
   static ObjectRef newObject(const std::string &objType);
   template <class T>
   static int addObjectType(const std::string &objType, _ObjectFactory *factory) {
      return registerObjectType(objType, typeid(T), factory);
   }
   // Thread-safe lookups behind the dictionaries; null when absent.
   static _ObjectFactory *factoryNamed(const std::string &objType);
   static _ObjectFactory *factoryOfType(const std::type_info &type);

 private:
   static int registerObjectType(const std::string &objType, const std::type_info &type,
                                 _ObjectFactory *factory);
};

inline std::ostream &operator<<(std::ostream &out, const Object &obj) {
   obj.printOn(out);
   return out;
}

}  // namespace NV

#include "rc_ptrs.h"

namespace NV {

inline ObjectRef Object::clone() {
   throw new GeneralException(
       std::string("Method clone() not implemented for this object : ") + typeid(*this).name(),
       __FILE__, __LINE__);
}

class _ObjectFactory {
   std::string name;

 public:
   explicit _ObjectFactory(const std::string &_name) : name(_name) {}
   virtual ~_ObjectFactory() = default;
   virtual ObjectRef create() = 0;
   const std::string &getName() const { return name; }
};

template <class T>
class ObjectFactory : public _ObjectFactory {
 public:
   explicit ObjectFactory(const std::string &_name) : _ObjectFactory(_name) {}
   ObjectRef create() override { return ObjectRef(new T()); }
};

// The text value. Its text form, reading, clone and name are the engine's.
class String : public std::string, public Object {
 public:
   String() = default;
   String(const std::string &str) : std::string(str) {}
   String(const char *str) : std::string(str) {}
   String(const String &) = default;
   String &operator=(const String &other) {
      std::string::operator=(other);
      return *this;
   }
   String &operator=(const std::string &other) {
      std::string::operator=(other);
      return *this;
   }

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
   void serialize(std::ostream &out) const override;
   void unserialize(std::istream &in) override;
   void prettyPrint(std::ostream &out) const override;
   ObjectRef clone() override;
};

}  // namespace NV

#endif
