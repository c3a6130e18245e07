#ifndef NV_STOP_SIGNALS_H
#define NV_STOP_SIGNALS_H

#include <QObject>

class QSocketNotifier;

namespace NV {

// Turns SIGTERM and SIGINT into the Qt signal stopRequested, delivered on the
// thread this object lives in: the handler only writes the signal's number to
// a pipe. One instance at a time; its destructor restores the default actions.
class StopSignals : public QObject {
   Q_OBJECT

 public:
   explicit StopSignals(QObject *parent);
   ~StopSignals() override;

 signals:
   void stopRequested(int signalNumber);

 private:
   void readPipe();

   QSocketNotifier *notifier = nullptr;
};

}  // namespace NV

#endif
