/*
 * Keeps one process-wide table of probe factories by name, together with the plug-in libraries
 * loaded for them. Every access goes through contents(), whose function-local static is built on
 * first use, so a global initialiser in the program or a plug-in can register before main or while
 * a library loads. The map and lists hold raw pointers that the registry owns and clear() frees.
 */
#include "QtProbeRegistry.h"

#include <algorithm>
#include <iostream>

#include "QtProbe.h"

namespace NV {

// Initialised with a constant, so it is already 0 when the first global initialiser calls
// registerDataType.
int probe_id_count = 0;

namespace {

// Owns what the registry holds, so that what is still registered at exit is
// freed with it.
struct RegistryContents {
   std::map<QString, QtProbeBaseFactory *> factories;
   std::vector<QLibrary *> loaded;
   std::vector<QLibrary *> failed;

   ~RegistryContents() { clear(); }
   // Deleting a QLibrary does not unload it, so the code of a plug-in's factories is still mapped
   // when they are deleted last. The containers end up empty, which makes a second call harmless.
   void clear() {
      for (QLibrary *library : failed) delete library;
      failed.clear();
      for (QLibrary *library : loaded) delete library;
      loaded.clear();
      for (auto &entry : factories) delete entry.second;
      factories.clear();
   }
};

RegistryContents &contents() {
   static RegistryContents registry;
   return registry;
}

}  // namespace

QtProbeRegistry::~QtProbeRegistry() { contents().clear(); }

std::map<QString, QtProbeBaseFactory *> &QtProbeRegistry::getFactoryMap() { return contents().factories; }

std::vector<QLibrary *> &QtProbeRegistry::getLoadedLibraries() { return contents().loaded; }

std::vector<QLibrary *> &QtProbeRegistry::getFailedLibraries() { return contents().failed; }

bool QtProbeRegistry::loadLibrary(const QString &path) {
   const auto named = [&path](const QLibrary *library) { return library->fileName() == path; };
   if (std::any_of(getLoadedLibraries().begin(), getLoadedLibraries().end(), named)) return true;
   if (std::any_of(getFailedLibraries().begin(), getFailedLibraries().end(), named)) return false;
   auto *library = new QLibrary(path);
   // Loading runs the plug-in's global initialisers, which may call registerFactory and
   // registerDataType before load() returns.
   const bool loaded = library->load();
   (loaded ? getLoadedLibraries() : getFailedLibraries()).push_back(library);
   return loaded;
}

int QtProbeRegistry::registerFactory(const QString &name, QtProbeBaseFactory *factory) {
   std::cerr << "Registering probe factory : " << name.toStdString() << std::endl;
   // emplace leaves an existing entry alone and reports false, and then the newcomer is freed
   // here.
   if (!getFactoryMap().emplace(name, factory).second) delete factory;
   return 0;
}

int QtProbeRegistry::registerDataType(const QString &name, const QString &type) {
   auto found = getFactoryMap().find(name);
   if (found != getFactoryMap().end() && found->second && !found->second->acceptedTypes.contains(type))
      found->second->acceptedTypes.append(type);
   return probe_id_count++;
}

QVector<QString> QtProbeRegistry::getAllowedProbe(const QString &type) {
   QVector<QString> names;
   for (const auto &[name, factory] : getFactoryMap())
      if (factory && factory->canProbe(type)) names.append(name);
   return names;
}

QtProbe *QtProbeRegistry::createProbe(const QString &name, QWidget *parent, const QString &host, const int &port,
                                      const int &linkId) {
   auto found = getFactoryMap().find(name);
   if (found == getFactoryMap().end() || !found->second) return nullptr;
   return found->second->create(parent, host, port, linkId);
}

}  // namespace NV
