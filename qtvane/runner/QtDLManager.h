#ifndef NV_QT_DL_MANAGER_H
#define NV_QT_DL_MANAGER_H

#include <QLibrary>
#include <QList>
#include <QObject>
#include <QString>
#include <string>

namespace NV {

// Loads toolbox libraries. Loading runs a library's static initialisers,
// which register its node and object types; nothing is looked up in it.
class QtDLManager : public QObject {
   Q_OBJECT

 public:
   static QtDLManager *instance();
   static void destroy();

   static QList<QLibrary *> &getLoadedLibraries();
   static QList<QLibrary *> &getFailedLibraries();

   // Loads every library under a folder, in the engine's scan order.
   void scanDL(std::string path);

 signals:
   void newLoadedLibrary(QString path);
   void newFailedLibrary(QString path);

 private:
   QtDLManager() = default;
   ~QtDLManager() override;
   static QtDLManager *singleton;
};

}  // namespace NV

#endif
