#ifndef NV_QT_PROBE_REGISTRY_H
#define NV_QT_PROBE_REGISTRY_H

#include <QLibrary>
#include <QObject>
#include <QString>
#include <QVector>
#include <map>
#include <vector>

class QWidget;

namespace NV {

class QtProbe;

// Makes the probe windows of one type. An empty list of accepted types
// accepts every type.
class QtProbeBaseFactory {
 public:
   QtProbeBaseFactory() = default;
   QtProbeBaseFactory(const QtProbeBaseFactory &) = delete;
   QtProbeBaseFactory &operator=(const QtProbeBaseFactory &) = delete;
   virtual ~QtProbeBaseFactory() = default;

   virtual QtProbe *create(QWidget *parent, const QString &host, const int &port, const int &linkId) = 0;

   // Exact, case-sensitive comparison.
   bool canProbe(const QString &type) const { return acceptedTypes.isEmpty() || acceptedTypes.contains(type); }

   QVector<QString> acceptedTypes;
};

template <class T>
class QtProbeFactory : public QtProbeBaseFactory {
 public:
   QtProbe *create(QWidget *parent, const QString &host, const int &port, const int &linkId) override {
      return new T(parent, host, port, linkId);
   }
};

// The probe types of the process. The containers live in libqtvane, so the
// program and every plug-in see the same ones.
class QtProbeRegistry : public QObject {
   Q_OBJECT

 public:
   // Tears the registry down: frees every library object and factory.
   ~QtProbeRegistry() override;

   static std::map<QString, QtProbeBaseFactory *> &getFactoryMap();
   static std::vector<QLibrary *> &getLoadedLibraries();
   static std::vector<QLibrary *> &getFailedLibraries();

   // Loads a probe plug-in through the registry and lists it as loaded or
   // failed (once: a listed file is not tried again). Answers whether it is
   // loaded.
   static bool loadLibrary(const QString &path);

   // Keeps the first factory of a name; a later one is freed. Always 0.
   static int registerFactory(const QString &name, QtProbeBaseFactory *factory);
   // Restricts a registered probe to one more type. Returns the counter
   // probe_id_count and increments it, whether or not the name is known.
   static int registerDataType(const QString &name, const QString &type);
   // The probe names that accept the type, in name order.
   static QVector<QString> getAllowedProbe(const QString &type);
   // A new probe window (init not yet called), or null for an unknown name.
   static QtProbe *createProbe(const QString &name, QWidget *parent, const QString &host, const int &port,
                               const int &linkId);
};

extern int probe_id_count;

}  // namespace NV

#endif
