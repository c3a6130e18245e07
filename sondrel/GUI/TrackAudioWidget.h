#ifndef NV_TRACK_AUDIO_WIDGET_H
#define NV_TRACK_AUDIO_WIDGET_H

#include <QList>
#include <QPoint>
#include <QProcess>
#include <QWidget>
#include <memory>
#include <optional>

#include "ObjectRef.h"
#include "Vector.h"
#include "source_buckets.h"
#include "source_player.h"
#include "viewer_settings.h"

class QButtonGroup;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace NV {

class AudioView;
class SNCRZ30View;

// Where the camera is sent for a source: pan and tilt in tenths of degrees;
// nothing for a direction that is no number.
std::optional<QPoint> cameraPosition(const AudioSource &source);

// The viewer's window contents: the time line above the camera's picture and
// a table of the sources at the selected time, each with a Play button for
// its recording. Follows the present until the user picks an earlier time,
// steers the camera at a source of the last second, and can run speech
// recognisers whose results go on the time line.
class TrackAudioWidget : public QWidget {
   Q_OBJECT

 public:
   static constexpr int tableRows = 4;
   static constexpr int recognisers = 4;
   static constexpr SourceTime activeSpan = 1000000;

   TrackAudioWidget(QWidget *parent, bool startRecognisers, int basePort);
   ~TrackAudioWidget() override;

   virtual void setTime(SourceTime time);
   bool isSourceActive(int id) const;
   void startSphinxServers(int basePort);
   // Replaces what plays the recordings, and owns the new player. Invokable
   // by name, from code that does not link the viewer.
   Q_INVOKABLE void setPlayer(NV::SourcePlayer *player);
   // Where the recordings are: the folder the document runs in, or empty
   // when unknown (then the working folder).
   void setRecordingFolder(const QString &folder) { recordingFolder = folder; }

   AudioView *timeLine() const { return audioView; }
   SNCRZ30View *cameraView() const { return camera; }
   QPushButton *playButton(int row) const { return playButtons[row]; }
   // Columns: ID, Theta, Phi, Strength, Distance.
   QLabel *tableLabel(int row, int column) const { return labels[row][column]; }
   QButtonGroup *playGroup() const { return buttonGroup; }
   // What the last Play came to: playing, or why not.
   QLabel *playStatus() const { return playStatusLabel; }
   const QList<QProcess *> &recogniserProcesses() const { return processes; }

 public slots:
   void getData(RCPtr<Vector<ObjectRef>> sources);
   void sourceReady(AudioSource source);
   void selectedTime(SourceTime time);
   void playClicked(int source_id);
   void timeout();
   void cameraTimeout();
   void sphinxProcessError(QProcess::ProcessError error);
   void sphinxProcessStarted();
   void sphinxProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);
   void sphinxProcessReadStdErr();
   void sphinxProcessReadStdOut();

 private:
   static constexpr int columns = 5;

   SourceTime lastAutoTime = 0;
   AudioView *audioView;
   QVBoxLayout *outer;
   QHBoxLayout *lower;
   QGridLayout *grid;
   QPushButton *playButtons[tableRows];
   QLabel *labels[tableRows][columns];
   QLabel *playStatusLabel;
   SNCRZ30View *camera;
   QButtonGroup *buttonGroup;
   QTimer *selectionTimer;
   QTimer *cameraTimer;
   QList<QProcess *> processes;
   int basePort;
   ViewerSettings settings;
   std::unique_ptr<SourcePlayer> player;
   QString recordingFolder;
};

}  // namespace NV

#endif
