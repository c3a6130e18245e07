// A probe plug-in for the tests: a viewer restricted to one data type, and a
// second factory under the console's taken name, which the registry must free.
#include "QtProbe.h"
#include "QtProbeRegistry.h"

using namespace NV;

namespace {

class QtProbeArrayViewer : public QtProbe {
 public:
   using QtProbe::QtProbe;

 protected:
   void dataReceived(const QByteArray &) override {}
   void setupUi() override {}
};

}  // namespace

extern "C" {
int testprobe_refused_factories_freed = 0;
}

namespace {

class RefusedFactory : public QtProbeFactory<QtProbeArrayViewer> {
 public:
   ~RefusedFactory() override { testprobe_refused_factories_freed++; }
};

}  // namespace

int dummy_probe_initializer_for_QtProbeArrayViewer =
    QtProbeRegistry::registerFactory("QtProbeArrayViewer", new QtProbeFactory<QtProbeArrayViewer>);
int dummy_probe_initializer_data_type_for_QtProbeArrayViewer0 =
    QtProbeRegistry::registerDataType("QtProbeArrayViewer", "Vector<ObjectRef>");
int dummy_probe_initializer_for_duplicate_console =
    QtProbeRegistry::registerFactory("QtProbeConsole", new RefusedFactory);
