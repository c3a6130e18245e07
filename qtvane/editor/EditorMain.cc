/*
 * Starts the editor, runs it and tears it down. While the toolboxes load, the splash shows the
 * file name of each library the plug-in manager reports; a load failure is kept as text until
 * there is a window to show it over. Documents open after that, and the event loop runs inside the
 * inner block.
 */
#include "EditorMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMessageBox>
#include <iostream>

#include "BaseException.h"
#include "EditorMessages.h"
#include "QtDLManager.h"
#include "QtNorvane.h"
#include "QtNorvaneSplash.h"
#include "QtProbeRegistry.h"
#include "QtVaneApp.h"

namespace NV {

namespace {

// The toolbox scan loads the probe plug-ins with the toolboxes; the
// registry lists them, and their errors, for the information box.
void listProbeLibraries() {
   for (const QList<QLibrary *> *tried : {&QtDLManager::getLoadedLibraries(), &QtDLManager::getFailedLibraries()})
      for (const QLibrary *library : *tried)
         if (library->fileName().endsWith(".probe")) QtProbeRegistry::loadLibrary(library->fileName());
}

}  // namespace

int runEditor(int argc, char **argv) {
   QApplication app(argc, argv);
   int status = 0;
   {
      QtNorvaneSplash splash;
      splash.show();
      QObject::connect(QtDLManager::instance(), &QtDLManager::newLoadedLibrary, &splash,
                       [&splash](const QString &path) { splash.displayMessage(QFileInfo(path).fileName()); });
      QString failure;
      try {
         QtVaneApp::loadToolboxes();
      } catch (BaseException *e) {
         failure = takeExceptionText(e);
      }
      listProbeLibraries();
      QtNorvane window;
      window.show();
      splash.finish(&window);
      if (!failure.isEmpty()) QMessageBox::warning(&window, "Error", failure);
      for (int i = 1; i < argc; i++) window.loadDocument(argv[i]);
      // argv[0] is the program itself, so tiling needs at least one document argument.
      if (argc > 1) window.workspace()->tileSubWindows();
      status = app.exec();
   }
   // The block's end has already destroyed the window and the splash, and with the splash its
   // connection to the manager.
   QtDLManager::destroy();
   return status;
}

}  // namespace NV
