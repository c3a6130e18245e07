#include "QtDLManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <vector>

#include "BaseException.h"
#include "RunnerLog.h"
#include "UINodeRepository.h"

namespace NV {

QtDLManager *QtDLManager::singleton = nullptr;

QtDLManager *QtDLManager::instance() {
   if (!singleton) singleton = new QtDLManager;
   return singleton;
}

void QtDLManager::destroy() {
   delete singleton;
   singleton = nullptr;
}

QList<QLibrary *> &QtDLManager::getLoadedLibraries() {
   static QList<QLibrary *> loaded;
   return loaded;
}

QList<QLibrary *> &QtDLManager::getFailedLibraries() {
   static QList<QLibrary *> failed;
   return failed;
}

QtDLManager::~QtDLManager() {
   qDeleteAll(getLoadedLibraries());
   getLoadedLibraries().clear();
   qDeleteAll(getFailedLibraries());
   getFailedLibraries().clear();
}

void QtDLManager::scanDL(std::string path) {
   qDebug() << "scanDL with path: " << QString::fromStdString(path);
   std::vector<std::string> files;
   recursiveScanDL(path, files, true);
   for (const std::string &file : files) {
      // The line is written once the library is loaded: what its
      // initialisers print comes before it, not in the middle of it.
      try {
         QString name = QString::fromStdString(file);
         QLibrary *library = new QLibrary(name);
         if (library->load()) {
            logLines("Loading : " + file + " ... OK");
            getLoadedLibraries().append(library);
            emit newLoadedLibrary(name);
         } else {
            logLines("Loading : " + file + "... FAILED. Error message : " + library->errorString().toStdString());
            getFailedLibraries().append(library);
            emit newFailedLibrary(name);
         }
         QCoreApplication::processEvents();
      } catch (BaseException *e) {
         delete e;
         logLines("Exception caught while loading library  : " + file);
      }
   }
}

}  // namespace NV
