#include "QtProbeManager.h"

#include "NorvaneTCPServer.h"
#include "QtRunContext.h"
#include "UIDocument.h"

namespace NV {

QtProbeManager::QtProbeManager(QtRunContext *_context) : context(_context) {
   UIDocument *document = context->getDocument();
   server = new NorvaneTCPServer(this, document ? document->getConnectionPort() : 0);
}

}  // namespace NV
