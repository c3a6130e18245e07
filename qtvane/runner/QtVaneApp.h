#ifndef NV_QT_VANE_APP_H
#define NV_QT_VANE_APP_H

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <chrono>

namespace NV {

class ThreadSignalHandler;

// The runner: loads the toolboxes, then runs every document named on the
// command line on a thread of its own, and ends when the last has ended.
// SIGTERM and SIGINT stop every document between frames, as the end of its
// run does; a document that has not stopped after stopGraceMs ends the runner
// without its cleanup, once the file updates under way are done.
class QtVaneApp : public QCoreApplication {
   Q_OBJECT

 public:
   QtVaneApp(int &argc, char **argv);
   ~QtVaneApp() override;

   // False when the constructor already settled the outcome (usage line,
   // a document that could not be loaded): do not enter the event loop.
   bool isRunning() const { return running; }
   // 0 when every document ran to its end or was stopped, 1 otherwise.
   int exitStatus() const { return failed ? 1 : 0; }

 public slots:
   bool removeThreadHandler(ThreadSignalHandler *handler);
   void stopDocuments();

 public:
   // Loads the toolbox libraries of every NORVANE_PATH folder and of the
   // installed folder, then reads their node descriptors. Throws a
   // BaseException* for a malformed descriptor.
   static void loadToolboxes();

 private:
   static constexpr int stopGraceMs = 3000;
   // How long the forced end waits for a file update under way.
   static constexpr std::chrono::milliseconds forcedEndWait{1000};

   QList<ThreadSignalHandler *> handlers;
   bool running = false;
   bool failed = false;
   bool stopping = false;
};

}  // namespace NV

#endif
