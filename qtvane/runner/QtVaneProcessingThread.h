#ifndef NV_QT_VANE_PROCESSING_THREAD_H
#define NV_QT_VANE_PROCESSING_THREAD_H

#include <QThread>

#include "Node.h"

namespace NV {

class QtRunContext;
class QtVaneApp;
class UIDocument;

// Runs one document: builds and pulls its main network on its own thread.
class QtVaneProcessingThread : public QThread {
   Q_OBJECT

 public:
   // Creates the run context here, on the main thread, so that its probe
   // server listens before the network is built.
   QtVaneProcessingThread(QtVaneApp *app, UIDocument *document, ParameterSet &parameters);
   ~QtVaneProcessingThread() override;

   bool succeeded() const { return result; }

 protected:
   void run() override;

 private:
   QtVaneApp *app;
   QtRunContext *context;
   bool result = false;
};

}  // namespace NV

#endif
