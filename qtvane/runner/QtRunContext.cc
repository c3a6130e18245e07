#include "QtRunContext.h"

#include <iostream>
#include <sstream>

#include "Network.h"
#include "QtProbeManager.h"
#include "RunnerLog.h"
#include "UIDocument.h"
#include "UserException.h"
#include "node_parameters.h"

namespace NV {

QtRunContext::QtRunContext(UIDocument *_document, ParameterSet &_parameters)
    : document(_document), network(nullptr), parameters(_parameters) {
   // A client that connects once the port is printed finds every link.
   if (document) {
      document->setProbeDictionary(probes);
      document->listProbeLinks();
   }
   probeManager = new QtProbeManager(this);
}

// The probe server goes first: its clients read the document.
QtRunContext::~QtRunContext() {
   delete probeManager;
   delete document;
}

bool QtRunContext::run() {
   bool result = false;
   if (!document) return false;
   try {
      try {
         network = document->build("MAIN", parameters);
      } catch (BaseException *e) {
         // Among several documents, the engine's message alone does not say whose.
         throw e->add(new GeneralException("Document '" + document->getName() + "' could not be built", __FILE__,
                                           __LINE__));
      }
      if (network->getInputNode())
         throw new GeneralException("QtRunContext::run() - main network has input node",
                                    "qtvane/src/QtRunContext", 78);
      // Nothing pulls such a network, which puzzles whoever runs it.
      if (!network->hasOutput(0)) logLines("The main network has no output, so nothing is computed");
      for (int id = 0; network->hasOutput(id); id++) {
         ParameterSet request;
         network->request(id, request);
      }
      network->initialize();
      for (int id = 0; network->hasOutput(id); id++) {
         ObjectRef value = network->getOutput(id, 0);
         std::ostringstream text;
         text << value << '\n';  // an empty handle prints "nil"
         // One write per line, as Save's to /dev/stdout: documents share it.
         std::cout << text.str() << std::flush;
      }
      result = true;
   } catch (BaseException *e) {
      // The cast's own text names C++ types in their encoded form.
      explainCast(e);
      logException("Base Exception\n", e);
   } catch (UserException *e) {
      logLines("User stop caught");
      delete e;
      userStopped = true;
   } catch (...) {
      logLines("Unknown exception caught ");
   }
   if (network) {
      try {
         network->cleanupNotify();
      } catch (BaseException *e) {
         logException("", e);
         result = false;
      }
      delete network;
      network = nullptr;
   }
   return result;
}

}  // namespace NV
