/*
 * Starts a document thread and owns it until destruction. The finish is handled on this object's
 * thread, not the document's, through a queued connection made before the start so that a short
 * run is not missed.
 */
#include "ThreadSignalHandler.h"

#include <QDebug>

#include "QtVaneApp.h"
#include "QtVaneProcessingThread.h"

namespace NV {

ThreadSignalHandler::ThreadSignalHandler(QtVaneApp *_app, QtVaneProcessingThread *_thread)
    : QObject(_app), app(_app), thread(_thread) {
   connect(thread, &QThread::finished, this, &ThreadSignalHandler::threadFinished, Qt::QueuedConnection);
   thread->start(QThread::InheritPriority);
}

ThreadSignalHandler::~ThreadSignalHandler() {
   app->removeThreadHandler(this);
   if (thread->isRunning()) {
      qDebug() << "ThreadSignalHandler::~ThreadSignalHandler() - killing thread (locked?)";
      thread->terminate();
      // Termination may take effect later, and a QThread must not be deleted while it runs.
      thread->wait();
   }
   delete thread;
}

void ThreadSignalHandler::threadFinished() {
   qDebug() << "ThreadSignalHandler::threadFinished()";
   thread->wait();
   app->removeThreadHandler(this);
}

}  // namespace NV
