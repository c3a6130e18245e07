#ifndef NV_QT_CHILD_RUNNER_H
#define NV_QT_CHILD_RUNNER_H

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QProcess>
#include <QString>

namespace NV {

// A runner started as a child of the editor on a document's text: reports
// what it prints, what becomes of it, and the probe port it really serves on.
class QtChildRunner : public QObject {
   Q_OBJECT

 public:
   // The child runs in folder; empty: the editor's own.
   QtChildRunner(QObject *parent, QString folder);
   // A child still running is ended without blocking.
   ~QtChildRunner() override;

   // Starts the runner on the document text; nothing without text.
   void start(const char *data, int length);
   // Asks the child to end; it is then reported as stopped.
   void stop();
   bool isRunning() const { return process && process->state() != QProcess::NotRunning; }
   QProcess *getProcess() const { return process; }
   // The folder the child runs in, once started.
   const QString &workingFolder() const { return folder; }

   // How long a child gets to end after the terminate request once its
   // runner goes; the runner to start instead of the one found beside this
   // program or on the PATH (empty: that one).
   static void setTerminateWait(int ms);
   static void setRunnerProgram(const QString &program);

 signals:
   // Bytes the child printed: standard output green, standard error red.
   void printed(const QByteArray &bytes, const QColor &colour);
   // A line about the child's state, as rich text.
   void message(const QString &text);
   void portServed(int port);

 private:
   void readStandardError();
   void error(QProcess::ProcessError error);

   QString folder;
   QProcess *process = nullptr;
   bool stopAsked = false;
   // The child's standard error up to its last line end, for its port line.
   QByteArray stderrLine;
};

}  // namespace NV

#endif
