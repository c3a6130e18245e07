#ifndef NV_THREAD_SIGNAL_HANDLER_H
#define NV_THREAD_SIGNAL_HANDLER_H

#include <QObject>

namespace NV {

class QtVaneApp;
class QtVaneProcessingThread;

// Watches a document thread and tells the application when it has ended.
class ThreadSignalHandler : public QObject {
   Q_OBJECT

 public:
   ThreadSignalHandler(QtVaneApp *app, QtVaneProcessingThread *thread);
   ~ThreadSignalHandler() override;
   QtVaneProcessingThread *getThread() { return thread; }

 public slots:
   void threadFinished();

 private:
   QtVaneApp *app;
   QtVaneProcessingThread *thread;
};

}  // namespace NV

#endif
