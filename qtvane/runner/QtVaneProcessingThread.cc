#include "QtVaneProcessingThread.h"

#include "Network.h"
#include "QtRunContext.h"
#include "RunnerLog.h"

namespace NV {

QtVaneProcessingThread::QtVaneProcessingThread(QtVaneApp *_app, UIDocument *document, ParameterSet &parameters)
    : app(_app), context(document ? new QtRunContext(document, parameters) : nullptr) {
   // Deep documents nest deeply on this thread, as they are built and run.
   setStackSize(documentStackBytes);
}

QtVaneProcessingThread::~QtVaneProcessingThread() { delete context; }

void QtVaneProcessingThread::run() {
   logLines("QtVaneProcessingThread::run()");
   msleep(100);
   // A stop asked by the user is a normal end.
   if (context) result = context->run() || context->stoppedByUser();
}

}  // namespace NV
