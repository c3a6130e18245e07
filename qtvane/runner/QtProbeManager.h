#ifndef NV_QT_PROBE_MANAGER_H
#define NV_QT_PROBE_MANAGER_H

#include <QObject>

namespace NV {

class QtRunContext;
class NorvaneTCPServer;

// The probe side of one running document: its TCP server and announcer.
class QtProbeManager : public QObject {
   Q_OBJECT

 public:
   explicit QtProbeManager(QtRunContext *context);
   ~QtProbeManager() override;
   QtRunContext *getContext() { return context; }
   NorvaneTCPServer *getServer() { return server; }

 private:
   QtRunContext *context;
   NorvaneTCPServer *server;
};

}  // namespace NV

#endif
