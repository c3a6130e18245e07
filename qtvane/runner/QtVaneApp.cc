#include "QtVaneApp.h"

#include <QDebug>
#include <QStringList>
#include <QTimer>
#include <cstring>
#include <iostream>
#include <unistd.h>
#include <vector>

#include "IExtensions.h"
#include "QtDLManager.h"
#include "QtVaneProcessingThread.h"
#include "RunnerLog.h"
#include "StopSignals.h"
#include "ThreadSignalHandler.h"
#include "UIDocument.h"
#include "UINodeRepository.h"
#include "UserException.h"
#include "forced_end.h"
#include "lost_output.h"

extern char **environ;

namespace NV {

namespace {

UIDocument *loadDocument(const std::string &argument) {
   const bool standardInput = argument == "/dev/stdin";
   UIDocument *document = new UIDocument(standardInput ? "untitled" : argument);
   try {
      // Standard input is read as it is, not opened anew by name.
      if (standardInput)
         document->loadFromStream(std::cin, argument);
      else
         document->load();
   } catch (BaseException *) {
      delete document;
      throw;
   }
   return document;
}

void printUsage(std::ostream &out, const char *program) {
   out << "Usage : " << program << " <document> [arguments] if you want to run a document\n"
       << "        " << program << " --editor [documents] to edit documents\n"
       << R"(
Every argument is a document, run on a thread of its own: doc.n [more.n ...].
/dev/stdin reads a document from standard input. Every document is loaded
before any runs: when one cannot be, none runs; one that fails as it is built
or run ends alone. The outputs of each MAIN network go to standard output,
everything else to standard error. The exit status is 0 when every document
ran, 1 when one could not be loaded, failed, or lost output. SIGTERM or SIGINT
stops every document between two frames.

Environment:
  NORVANE_PATH, NORVANE_PATH_*  folders of toolboxes, loaded before those of
                                the installation and /usr/local/lib/norvane/toolbox
  NORVANE_ANNOUNCE_ADDRESS      where documents are announced (UDP): an
                                address, or off; a broadcast without it
)" << std::flush;
}

}  // namespace

QtVaneApp::QtVaneApp(int &argc, char **argv) : QCoreApplication(argc, argv) {
   const auto asksForHelp = [&] {
      for (int i = 1; i < argc; i++)
         if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
      return false;
   };
   if (argc <= 1 || asksForHelp()) {
      printUsage(std::cout, argv[0]);
      return;
   }
   // Every document is loaded before any starts, so that one that cannot be
   // read leaves nothing half-started behind.
   std::vector<UIDocument *> documents;
   try {
      loadToolboxes();
      for (int i = 1; i < argc; i++) documents.push_back(loadDocument(argv[i]));
   } catch (BaseException *e) {
      logException("", e);
      for (UIDocument *document : documents) delete document;
      failed = true;
      return;
   }
   connect(new StopSignals(this), &StopSignals::stopRequested, this, &QtVaneApp::stopDocuments);
   for (UIDocument *document : documents) {
      ParameterSet parameters;
      QtVaneProcessingThread *thread = new QtVaneProcessingThread(this, document, parameters);
      handlers.append(new ThreadSignalHandler(this, thread));
   }
   running = true;
}

QtVaneApp::~QtVaneApp() {
   const QList<ThreadSignalHandler *> remaining = handlers;
   handlers.clear();
   qDeleteAll(remaining);
   QtDLManager::destroy();
}

void QtVaneApp::loadToolboxes() {
   std::vector<std::string> scanned;
   for (char **entry = environ; *entry; ++entry) {
      const QString text = QString::fromLocal8Bit(*entry);
      if (!text.startsWith("NORVANE_PATH")) continue;
      const QString folder = text.split('=', Qt::KeepEmptyParts).value(1);
      qDebug() << "Using NORVANE_PATH = " << folder;
      scanned.push_back(folder.toStdString());
      QtDLManager::instance()->scanDL(scanned.back());
   }
   // The installation this program belongs to (or the build tree it was
   // built in), then the fixed folder.
   for (const std::string &folder : installedToolboxFolders()) {
      scanned.push_back(folder);
      QtDLManager::instance()->scanDL(folder);
   }
   if (QtDLManager::getLoadedLibraries().isEmpty()) {
      std::string places;
      for (const std::string &folder : scanned) places += (places.empty() ? "" : ", ") + folder;
      logLines("No toolbox was loaded; looked in " + places);
   }
   UINodeRepository::Scan();
   IExtensions::detect();
}

void QtVaneApp::stopDocuments() {
   if (stopping) return;
   stopping = true;
   logLines("Stop requested: every document ends at its next frame");
   userStopRequest() = true;
   // A node blocked in a read sees no frame boundary.
   QTimer::singleShot(stopGraceMs, this, [] {
      // Recordings are left readable: a file update under way is let finish.
      beginForcedEnd(forcedEndWait);
      logLines("A document did not stop within " + std::to_string(stopGraceMs / 1000) +
               " s; ending without its cleanup");
      ::_exit(1);
   });
}

bool QtVaneApp::removeThreadHandler(ThreadSignalHandler *handler) {
   if (!handlers.contains(handler)) return false;
   handlers.removeAll(handler);
   if (!handler->getThread()->succeeded()) failed = true;
   handler->deleteLater();
   if (handlers.isEmpty()) {
      if (const int lost = lostOutputs()) {
         logLines(std::to_string(lost) + (lost == 1 ? " output was" : " outputs were") +
                  " lost (see the messages above); the run ends with exit status 1");
         failed = true;
      }
      exit(exitStatus());
   }
   return true;
}

}  // namespace NV
