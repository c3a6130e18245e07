#include "QtProbeManager.h"

#include "NorvaneTCPServer.h"
#include "QtRunContext.h"
#include "UIDocument.h"

namespace NV {

QtProbeManager::QtProbeManager(QtRunContext *_context) : context(_context) {
   UIDocument *document = context->getDocument();
   server = new NorvaneTCPServer(this, document ? document->getConnectionPort() : 0);
}

// The server's client threads ask this manager for the document until the
// server has joined them, so it goes while the manager is still whole.
QtProbeManager::~QtProbeManager() { delete server; }

}  // namespace NV
