/*
 * Turns the bytes of a probe link into lists of source records and hands them to the display.
 * dataReceived feeds a framer that is kept between calls, parses each value it gives back and
 * emits the list as putData, which setupUi has connected to the widget's getData. The two
 * initialisers at the end register the window's factory and the data type it takes.
 */
#include "QtProbeAudioViewer.h"

#include <iostream>

#include "BaseException.h"
#include "QtProbeRegistry.h"
#include "TrackAudioWidget.h"

namespace NV {

QtProbeAudioViewer::QtProbeAudioViewer(QWidget *parent, const QString &host, const int &port, const int &linkId)
    : QtProbe(parent, host, port, linkId) {}

void QtProbeAudioViewer::stop() { QtProbe::stop(); }

void QtProbeAudioViewer::connected() { QtProbe::connected(); }

void QtProbeAudioViewer::error(QAbstractSocket::SocketError socketError) { QtProbe::error(socketError); }

TrackAudioWidget *QtProbeAudioViewer::trackWidget() const { return qobject_cast<TrackAudioWidget *>(centralWidget()); }

void QtProbeAudioViewer::setupUi() {
   setWindowTitle(tr("AudioViewer - Link %1").arg(linkId));
   resize(1024, 768);
   auto *widget = new TrackAudioWidget(this, false, 7000);
   widget->setRecordingFolder(getRunFolder());
   setCentralWidget(widget);
   connect(this, &QtProbeAudioViewer::putData, widget, &TrackAudioWidget::getData);
}

void QtProbeAudioViewer::dataReceived(const QByteArray &data) {
   // The count is compared across push, so one message covers however many values this call
   // dropped.
   const std::size_t droppedBefore = framer.dropped();
   const std::vector<std::string> values = framer.push(std::string_view(data.constData(), data.size()));
   if (framer.dropped() != droppedBefore)
      std::cerr << "AudioViewer: a value longer than " << ProbeValueFramer::defaultLimit << " bytes was dropped"
                << std::endl;
   for (const std::string &value : values) {
      try {
         emit putData(parseSourceList(value));
      } catch (BaseException *e) {
         e->print(std::cerr);
         // Exceptions arrive as pointers, so the handler frees them. Catching inside the loop lets
         // later values still through.
         delete e;
      } catch (...) {
         std::cerr << "Unknown exception in :" << __FILE__ << ":" << __LINE__ << std::endl;
      }
   }
}

int dummy_probe_initializer_for_QtProbeAudioViewer =
    QtProbeRegistry::registerFactory("QtProbeAudioViewer", new QtProbeFactory<QtProbeAudioViewer>);
int dummy_probe_initializer_data_type_for_QtProbeAudioViewer0 =
    QtProbeRegistry::registerDataType("QtProbeAudioViewer", "Vector<ObjectRef>");

}  // namespace NV
