/*
 * Keeps the process-wide registries of object types and vector methods, and the base behaviour of
 * Object that relies on them. One shared mutex covers the factory and vector method tables:
 * registration takes it exclusively, lookups share it. A factory is filed both by name, for
 * newObject, and by C++ type, for className and readable error texts. The functions returning a
 * registry by reference take no lock themselves, so their callers must see to it.
 */
#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "Object.h"
#include "type_names.h"
#include "vmethod.h"

namespace NV {

namespace {

std::shared_mutex &registryMutex() {
   // Made on first use and never freed, so it serves registrations from static initialisers as
   // well as lookups made while the process shuts down.
   static std::shared_mutex *m = new std::shared_mutex;
   return *m;
}

// The empty value: the text of an empty slot, never read back.
class NilObject : public Object {
 public:
   void printOn(std::ostream &out) const override { out << "nil"; }
   bool isNil() const override { return true; }
};

}  // namespace

ObjectRef nilObject(new NilObject);

// The registries are never freed: objects may be released by other libraries'
// statics after this one's are gone.
std::map<std::string, _ObjectFactory *> &Object::ObjectFactoryDictionary() {
   static auto *dictionary = new std::map<std::string, _ObjectFactory *>;
   return *dictionary;
}

TypeMap<_ObjectFactory *> &Object::TypeidDictionary() {
   static auto *dictionary = new TypeMap<_ObjectFactory *>;
   return *dictionary;
}

TypeMap<TypeMap<conv_func>> &Conversion::conv_table() {
   static auto *table = new TypeMap<TypeMap<conv_func>>;
   return *table;
}

namespace {

// A method name has one ID shared by all vector types, and under that ID one function for each
// type.
struct VectorMethodTable {
   std::map<std::string, int> ids;
   std::map<int, TypeMap<conv_func>> functions;
};

VectorMethodTable &vectorMethods() {
   static auto *table = new VectorMethodTable;
   return *table;
}

}  // namespace

int VectorMethod::registerMethod(const std::string &name, const std::type_info &vectorType, conv_func f) {
   std::unique_lock lock(registryMutex());
   VectorMethodTable &table = vectorMethods();
   // The size is taken before the insertion, so the first name gets 0 and the next 1. For a known
   // name try_emplace changes nothing and yields its old ID.
   const int id = table.ids.try_emplace(name, static_cast<int>(table.ids.size())).first->second;
   // Registering the same method again for the same vector type replaces the function.
   table.functions[id][&vectorType] = f;
   return id;
}

int VectorMethod::lookup(const std::string &name) {
   std::shared_lock lock(registryMutex());
   const auto &ids = vectorMethods().ids;
   const auto it = ids.find(name);
   return it == ids.end() ? -1 : it->second;
}

// Gives null both for an unknown ID and for a method that the vector type does not have, so the
// result must be tested before it is called.
conv_func VectorMethod::function(int id, const std::type_info &vectorType) {
   std::shared_lock lock(registryMutex());
   const auto &functions = vectorMethods().functions;
   const auto row = functions.find(id);
   if (row == functions.end()) return nullptr;
   const auto entry = row->second.find(&vectorType);
   return entry == row->second.end() ? nullptr : entry->second;
}

// Takes over the factory and deletes it when the name is taken, so it must not be used after -1.
int Object::registerObjectType(const std::string &objType, const std::type_info &type,
                               _ObjectFactory *factory) {
   std::unique_lock lock(registryMutex());
   auto &names = ObjectFactoryDictionary();
   if (names.count(objType)) {
      std::cerr << "Duplicated object type found : " << objType
                << ", it not be inserted in the ObjectFactoryDictionary." << std::endl;
      delete factory;
      return -1;
   }
   names[objType] = factory;
   // Only the name is tested for duplicates. A C++ type registered under a second name gets the
   // later factory here, and className then reports the later name.
   TypeidDictionary()[&type] = factory;
   return 0;
}

_ObjectFactory *Object::factoryNamed(const std::string &objType) {
   std::shared_lock lock(registryMutex());
   auto &names = ObjectFactoryDictionary();
   auto it = names.find(objType);
   return it == names.end() ? nullptr : it->second;
}

_ObjectFactory *Object::factoryOfType(const std::type_info &type) {
   std::shared_lock lock(registryMutex());
   auto &types = TypeidDictionary();
   auto it = types.find(&type);
   return it == types.end() ? nullptr : it->second;
}

// Prefers the name a type was registered under. Otherwise the runtime name is decoded and each
// NV:: removed: N2NV6MatrixIiEE becomes NV::Matrix<int> and then Matrix<int>. A text that cannot
// be decoded comes back unchanged.
std::string readableTypeName(const std::string &runtimeName) {
   {
      std::shared_lock lock(registryMutex());
      // With only the name at hand and no type_info to look up, every entry has to be compared.
      for (const auto &[type, factory] : Object::TypeidDictionary())
         if (std::strcmp(type->name(), runtimeName.c_str()) == 0) return factory->getName();
   }
   int status = 0;
   // The decoded text is allocated with malloc, hence std::free as the deleter.
   std::unique_ptr<char, decltype(&std::free)> decoded(
       abi::__cxa_demangle(runtimeName.c_str(), nullptr, nullptr, &status), &std::free);
   if (status != 0 || !decoded) return runtimeName;
   std::string name = decoded.get();
   const std::string space = "NV::";
   // The search resumes where the text was cut, as the following characters have moved to that
   // position.
   for (std::size_t at = name.find(space); at != std::string::npos; at = name.find(space, at))
      name.erase(at, space.size());
   return name;
}

ObjectRef Object::newObject(const std::string &objType) {
   _ObjectFactory *factory = factoryNamed(objType);
   if (!factory) throw new GeneralException("Unknown object type : " + objType, __FILE__, __LINE__);
   // The lock was released when factoryNamed returned, so a create that consults the registry does
   // not lock the mutex twice.
   return factory->create();
}

const std::string &Object::className() const {
   static const std::string unknown("unknown");
   // typeid looks at the dynamic type, so this base method names the derived class. The fallback
   // is static because a reference is returned.
   _ObjectFactory *factory = factoryOfType(typeid(*this));
   return factory ? factory->getName() : unknown;
}

void Object::serialize(std::ostream &) const {
   throw new GeneralException("Object::serialize : no binary form for type " + className(),
                              __FILE__, __LINE__);
}

void Object::unserialize(std::istream &) {
   throw new GeneralException("Object::unserialize : no binary form for type " + className(),
                              __FILE__, __LINE__);
}

void Object::doesNotUnderstand(std::string method) {
   throw new GeneralException(className() + " does not understand " + method, __FILE__, __LINE__);
}

}  // namespace NV
