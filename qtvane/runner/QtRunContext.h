#ifndef NV_QT_RUN_CONTEXT_H
#define NV_QT_RUN_CONTEXT_H

#include <QObject>

#include "Node.h"
#include "UIProbeLink.h"

namespace NV {

class UIDocument;
class Network;
class QtProbeManager;

// One document being run: builds its main network, asks every output for
// frame 0 and prints the values. Its probe manager serves the document's
// links for as long as the context lives.
class QtRunContext : public QObject {
   Q_OBJECT

 public:
   // Runs on the main thread: the probe server listens and announces at once.
   QtRunContext(UIDocument *document, ParameterSet &parameters);
   ~QtRunContext() override;

   // Runs on the document's thread; true when every step succeeded.
   bool run();
   // Whether the last run ended on a user stop.
   bool stoppedByUser() const { return userStopped; }

   UIDocument *getDocument() { return document; }

 private:
   UIDocument *document;
   Network *network;
   ParameterSet parameters;
   // Only this document's links: a client of this document sees no other's.
   ProbeDictionary probes;
   QtProbeManager *probeManager;
   bool userStopped = false;
};

}  // namespace NV

#endif
