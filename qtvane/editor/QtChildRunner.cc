/*
 * Runs a document in a child process and turns the process's events into signals for the owner.
 * start feeds the document through standard input, output is passed on as it arrives, and standard
 * error is also searched line by line for the served port. A stop only sends a request and sets a
 * flag, which the finish and error handlers read later. On destruction, a child still running is
 * handed to a reaper.
 */
#include "QtChildRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

#include "ProcessTools.h"

namespace NV {

namespace {
// Both settings are shared by all runners: the wait is read when a runner is destroyed, the
// program when one starts.
int terminateWaitMs = 30000;
QString runnerOverride;
}  // namespace

void QtChildRunner::setTerminateWait(int ms) { terminateWaitMs = ms; }
void QtChildRunner::setRunnerProgram(const QString &program) { runnerOverride = program; }

QtChildRunner::QtChildRunner(QObject *parent, QString folder) : QObject(parent), folder(std::move(folder)) {}

QtChildRunner::~QtChildRunner() {
   if (!process) return;
   if (process->state() != QProcess::NotRunning)
      new ChildReaper(process, terminateWaitMs);
   else
      delete process;
}

void QtChildRunner::start(const char *data, int length) {
   if (!data || length <= 0) return;
   process = new QProcess(this);
   connect(process, &QProcess::errorOccurred, this, &QtChildRunner::error);
   connect(process, &QProcess::finished, this, [this](int exitCode) {
      if (stopAsked) emit message(tr("<b>Process stopped</b>"));
      emit message(tr("<b>Finished with exit code : %1</b>").arg(exitCode));
   });
   connect(process, &QProcess::readyReadStandardError, this, &QtChildRunner::readStandardError);
   connect(process, &QProcess::readyReadStandardOutput, this,
           [this] { emit printed(process->readAllStandardOutput(), Qt::green); });
   connect(process, &QProcess::started, this, [this] { emit message(tr("<b>Process started</b>")); });
   const QString program =
       runnerOverride.isEmpty() ? runnerProgram(QCoreApplication::applicationDirPath()) : runnerOverride;
   if (folder.isEmpty()) folder = QDir::currentPath();
   process->setWorkingDirectory(folder);
   // The child must not outlive the editor, however the editor ends: it is
   // told as by a stop request, also when the editor went before this ran.
   const pid_t editor = ::getpid();
   // The modifier runs in the child between fork and exec, so it makes plain system calls only.
   process->setChildProcessModifier([editor] {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != editor) ::raise(SIGTERM);
   });
   // The program reads its document from /dev/stdin, so no temporary file is needed.
   process->start(program, {"/dev/stdin"}, QIODevice::ReadWrite);
   process->write(data, length);
   // The child sees the end of its input once the written text has been sent; without this it
   // could wait for more.
   process->closeWriteChannel();
}

void QtChildRunner::stop() {
   if (!process) return;
   // Set before the request, so that the exit it causes is not reported as a crash.
   stopAsked = true;
   process->terminate();
}

void QtChildRunner::readStandardError() {
   const QByteArray bytes = process->readAllStandardError();
   emit printed(bytes, Qt::red);
   // Probes go to the port the child really serves on, which it prints.
   stderrLine += bytes;
   int end;
   // Only complete lines are parsed. If "80" arrives first and "81" with the line end later, the
   // port is 8081, not 80.
   while ((end = stderrLine.indexOf('\n')) >= 0) {
      if (const std::optional<int> served = runnerPortFromLine(stderrLine.left(end))) emit portServed(*served);
      stderrLine.remove(0, end + 1);
   }
   // What remains has no line end yet; dropping it when it is too long keeps endless output
   // without line ends from growing the buffer.
   if (stderrLine.size() > 4096) stderrLine.clear();
}

void QtChildRunner::error(QProcess::ProcessError error) {
   switch (error) {
      case QProcess::FailedToStart: emit message(tr("<b>Process error : FailedToStart</b>")); break;
      case QProcess::Crashed:
         // A child that a stop ended is reported as stopped when it finishes.
         if (!stopAsked) emit message(tr("<b>Process error : Crashed</b>"));
         break;
      case QProcess::Timedout: emit message(tr("<b>Process error : Timedout</b>")); break;
      case QProcess::ReadError: emit message(tr("<b>Process error : ReadError</b>")); break;
      case QProcess::WriteError: emit message(tr("<b>Process error : Write Error</b>")); break;
      case QProcess::UnknownError: emit message(tr("<b>Process error : UnknownError</b>")); break;
      default: emit message(tr("<b>Process error, unknown cause.</b>")); break;
   }
}

}  // namespace NV
