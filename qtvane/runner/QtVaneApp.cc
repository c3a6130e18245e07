#include "QtVaneApp.h"

#include <QDebug>
#include <QStringList>
#include <QTimer>
#include <climits>
#include <cstring>
#include <iostream>
#include <unistd.h>
#include <vector>

#include "IExtensions.h"
#include "QtDLManager.h"
#include "QtVaneProcessingThread.h"
#include "StopSignals.h"
#include "ThreadSignalHandler.h"
#include "UIDocument.h"
#include "UINodeRepository.h"
#include "UserException.h"
#include "lost_output.h"

extern char **environ;

namespace NV {

namespace {

// Standard input to its end, exactly the bytes read.
std::string readStandardInput() {
   std::string text;
   char chunk[65536];
   for (;;) {
      ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (n > 0)
         text.append(chunk, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR)
         break;
   }
   return text;
}

UIDocument *loadDocument(const std::string &argument) {
   if (argument == "/dev/stdin") {
      std::string text = readStandardInput();
      if (text.size() > static_cast<std::size_t>(INT_MAX))
         throw new GeneralException("Document on standard input is too large", __FILE__, __LINE__);
      UIDocument *document = new UIDocument("untitled");
      try {
         document->loadFromMemory(text.data(), static_cast<int>(text.size()));
      } catch (BaseException *) {
         delete document;
         throw;
      }
      return document;
   }
   UIDocument *document = new UIDocument(argument);
   try {
      document->load();
   } catch (BaseException *) {
      delete document;
      throw;
   }
   return document;
}

}  // namespace

QtVaneApp::QtVaneApp(int &argc, char **argv) : QCoreApplication(argc, argv) {
   const auto asksForHelp = [&] {
      for (int i = 1; i < argc; i++)
         if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
      return false;
   };
   if (argc <= 1 || asksForHelp()) {
      std::cout << "Usage : " << argv[0] << " <document> [arguments] if you want to run a document" << std::endl
                << "        " << argv[0] << " --editor [documents] to edit documents" << std::endl;
      return;
   }
   // Every document is loaded before any starts, so that one that cannot be
   // read leaves nothing half-started behind.
   std::vector<UIDocument *> documents;
   try {
      loadToolboxes();
      for (int i = 1; i < argc; i++) documents.push_back(loadDocument(argv[i]));
   } catch (BaseException *e) {
      e->print(std::cerr);
      delete e;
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
      std::cerr << "No toolbox was loaded; looked in " << places << std::endl;
   }
   UINodeRepository::Scan();
   IExtensions::detect();
}

void QtVaneApp::stopDocuments() {
   if (stopping) return;
   stopping = true;
   std::cerr << "Stop requested: every document ends at its next frame" << std::endl;
   userStopRequest() = true;
   // A node blocked in a read sees no frame boundary.
   QTimer::singleShot(stopGraceMs, this, [] {
      std::cerr << "A document did not stop within " << stopGraceMs / 1000 << " s; ending without its cleanup"
                << std::endl;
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
         std::cerr << lost << (lost == 1 ? " output was" : " outputs were")
                   << " lost (see the messages above); the run ends with exit status 1" << std::endl;
         failed = true;
      }
      exit(exitStatus());
   }
   return true;
}

}  // namespace NV
