#include "QtVaneProcessingThread.h"

#include <iostream>

#include "Network.h"
#include "QtRunContext.h"

namespace NV {

QtVaneProcessingThread::QtVaneProcessingThread(QtVaneApp *_app, UIDocument *document, ParameterSet &parameters)
    : app(_app), context(document ? new QtRunContext(document, parameters) : nullptr) {
   // Deep documents nest deeply on this thread, as they are built and run.
   setStackSize(documentStackBytes);
}

QtVaneProcessingThread::~QtVaneProcessingThread() { delete context; }

void QtVaneProcessingThread::run() {
   std::cerr << "QtVaneProcessingThread::run()" << std::endl;
   msleep(100);
   // A stop asked by the user is a normal end.
   if (context) result = context->run() || context->stoppedByUser();
}

}  // namespace NV
