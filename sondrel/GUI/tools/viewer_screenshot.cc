// Renders the localisation viewer with two tracked talkers and a recognised
// phrase for the README: viewer-screenshot <out.png>. The camera is looked
// for on loopback, where none answers, so nothing leaves the machine.
#include <QApplication>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <iostream>

#include "AudioView.h"
#include "QtProbeAudioViewer.h"
#include "TrackAudioWidget.h"
#include "viewer_settings.h"

using namespace NV;

namespace {

class ShownViewer : public QtProbeAudioViewer {
 public:
   using QtProbeAudioViewer::QtProbeAudioViewer;
   using QtProbeAudioViewer::setupUi;
};

}  // namespace

int main(int argc, char **argv) {
   if (argc != 2) {
      std::cerr << "usage: viewer-screenshot <out.png>" << std::endl;
      return 2;
   }
   QApplication app(argc, argv);
   QTemporaryDir settingsDir;
   QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
   {
      QTcpServer closed;
      closed.listen(QHostAddress::LocalHost);
      QSettings settings("norvane", "viewer");
      settings.setValue(ViewerSettings::cameraHostKey, "127.0.0.1");
      settings.setValue(ViewerSettings::cameraPortKey, closed.serverPort());
   }

   ShownViewer viewer(nullptr, "127.0.0.1", 0, 5);
   viewer.setupUi();
   TrackAudioWidget *widget = viewer.trackWidget();
   AudioView *line = widget->timeLine();
   const SourceTime start = line->startTime();
   // Talker 0 walks from 60 to 20 degrees over 30 s; talker 1 speaks from
   // behind, streamed to the first recogniser's port, from 8 s to 22 s.
   for (int tenth = 0; tenth < 300; tenth++) {
      const SourceTime at = start + static_cast<SourceTime>(tenth) * 100000;
      AudioSource walker;
      walker.id = 0, walker.theta = 60.0f - tenth * 0.133f, walker.phi = 12.0f, walker.strength = 0.93f;
      walker.distance = 1.0f;
      line->addSource(at, walker);
      if (tenth >= 80 && tenth < 220) {
         AudioSource talker;
         talker.id = 1, talker.theta = -110.0f + 3.0f * std::sin(tenth * 0.2f), talker.phi = 4.5f;
         talker.strength = 0.71f, talker.distance = 1.0f, talker.host = "127.0.0.1", talker.port = 7000;
         line->addSource(at, talker);
      }
   }
   line->addRecog(start + 12 * 1000000ULL, "RESULT: turn on the lights\n", 0);
   line->selectTime(start);
   // The table lists the sources of the first bucket at the selection.
   widget->selectedTime(line->selectedTime());

   viewer.show();
   int status = 1;
   QTimer::singleShot(500, [&] {
      status = viewer.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
      app.quit();
   });
   app.exec();
   if (status != 0) std::cerr << "could not write " << argv[1] << std::endl;
   return status;
}
