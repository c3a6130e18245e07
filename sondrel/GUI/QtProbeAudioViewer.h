#ifndef NV_QT_PROBE_AUDIO_VIEWER_H
#define NV_QT_PROBE_AUDIO_VIEWER_H

#include "ObjectRef.h"
#include "QtProbe.h"
#include "Vector.h"
#include "probe_values.h"

namespace NV {

class TrackAudioWidget;

// The probe window for links that carry lists of source records: shows the
// tracked sources of a running document on the time line and in the table.
class QtProbeAudioViewer : public QtProbe {
   Q_OBJECT

 public:
   QtProbeAudioViewer(QWidget *parent, const QString &host, const int &port, const int &linkId);

   void stop() override;
   TrackAudioWidget *trackWidget() const;

 signals:
   void putData(RCPtr<Vector<ObjectRef>> sources);

 public slots:
   void connected() override;
   void error(QAbstractSocket::SocketError socketError) override;

 protected:
   void dataReceived(const QByteArray &data) override;
   void setupUi() override;

 private:
   ProbeValueFramer framer;
};

extern int dummy_probe_initializer_for_QtProbeAudioViewer;

}  // namespace NV

#endif
