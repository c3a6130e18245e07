/*
 * Ties a time line, a table, a camera and optional recogniser processes into one widget. Sources
 * enter through getData or sourceReady and are stored in the time line under the present time; the
 * table and the camera read them back from there. One timer moves the selection along, and the
 * time line's timeSelected signal refills the table; another timer steers the camera. Play clicks
 * carry a source id to the player, and recogniser results go back onto the time line.
 */
#include "TrackAudioWidget.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <iostream>

#include "AudioView.h"
#include "SNCRZ30View.h"
#include "SourceInfo.h"

namespace NV {

std::optional<QPoint> cameraPosition(const AudioSource &source) {
   const std::optional<int> pan = truncated<int>(source.theta * 10.0);
   // The offset shifts phi into the camera's tilt range: phi 10 gives 100 - 425 = -325, and phi
   // from -30 to 85 spans the -725 to 425 that panTilt accepts before clamping.
   const std::optional<int> tilt = truncated<int>(source.phi * 10.0 - 425.0);
   if (!pan || !tilt) return std::nullopt;
   return QPoint(*pan, *tilt);
}

TrackAudioWidget::TrackAudioWidget(QWidget *parent, bool startRecognisers, int basePort)
    : QWidget(parent), basePort(basePort), settings(ViewerSettings::load()) {
   audioView = new AudioView(this);
   outer = new QVBoxLayout(this);
   lower = new QHBoxLayout;
   grid = new QGridLayout;
   // Building the view already resets the camera, sends it home and opens the stream, whether or
   // not recognisers are wanted.
   camera = new SNCRZ30View(this, settings.cameraHost.toStdString(), settings.cameraPort);
   outer->addWidget(audioView);
   outer->addLayout(lower);
   lower->addWidget(camera);
   lower->addLayout(grid);

   const char *headers[columns] = {"ID", "Theta", "Phi", "Strength", "Distance"};
   grid->addWidget(new QLabel(this), 0, 0, Qt::AlignHCenter);
   for (int column = 0; column < columns; column++)
      grid->addWidget(new QLabel(tr(headers[column]), this), 0, column + 1, Qt::AlignHCenter);
   for (int row = 0; row < tableRows; row++) {
      playButtons[row] = new QPushButton(tr("Play"), this);
      grid->addWidget(playButtons[row], row + 1, 0, Qt::AlignHCenter);
      for (int column = 0; column < columns; column++) {
         labels[row][column] = new QLabel(this);
         grid->addWidget(labels[row][column], row + 1, column + 1, Qt::AlignHCenter);
      }
   }
   playStatusLabel = new QLabel(this);
   playStatusLabel->setObjectName("playStatus");
   playStatusLabel->setWordWrap(true);
   playStatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
   // Grid row 5, below the header and four source rows, spanning the button column and the five
   // value columns.
   grid->addWidget(playStatusLabel, tableRows + 1, 0, 1, columns + 1);

   buttonGroup = new QButtonGroup(this);
   selectionTimer = new QTimer(this);
   cameraTimer = new QTimer(this);
   connect(audioView, &AudioView::timeSelected, this, &TrackAudioWidget::selectedTime);
   connect(buttonGroup, &QButtonGroup::idClicked, this, &TrackAudioWidget::playClicked);
   connect(selectionTimer, &QTimer::timeout, this, &TrackAudioWidget::timeout);
   connect(cameraTimer, &QTimer::timeout, this, &TrackAudioWidget::cameraTimeout);
   selectionTimer->start(500);
   cameraTimer->start(1000);
   if (startRecognisers) startSphinxServers(basePort);
}

TrackAudioWidget::~TrackAudioWidget() {
   // The recognisers end before the widget goes: a process that still runs
   // when QObject deletes it would report its end to a half-destroyed widget.
   for (QProcess *process : std::as_const(processes)) process->disconnect(this);
   // All are killed before the first wait, so they end side by side and not one after another.
   for (QProcess *process : std::as_const(processes)) process->kill();
   for (QProcess *process : std::as_const(processes)) process->waitForFinished();
   // The processes are also children of this widget; deleting them here takes them off its child
   // list, so QObject does not delete them again.
   qDeleteAll(processes);
}

// The previous player is deleted. After a null replacement the next click on Play creates the
// default one.
void TrackAudioWidget::setPlayer(SourcePlayer *replacement) { player.reset(replacement); }

void TrackAudioWidget::getData(RCPtr<Vector<ObjectRef>> sources) {
   // Taken once, so that the whole list lands at the same time.
   const SourceTime now = currentSourceTime();
   for (const ObjectRef &element : *sources) {
      RCPtr<SourceInfo> source(element);
      audioView->addSource(now, source.get());
   }
}

void TrackAudioWidget::sourceReady(AudioSource source) { audioView->addSource(currentSourceTime(), source); }

void TrackAudioWidget::timeout() { setTime(currentSourceTime()); }

void TrackAudioWidget::setTime(SourceTime time) {
   // Once the user has picked an earlier time, the selection stays there.
   if (audioView->selectedTime() < lastAutoTime) return;
   lastAutoTime = time;
   audioView->selectTime(time);
}

void TrackAudioWidget::selectedTime(SourceTime) {
   // The argument is ignored and the time line asked instead. Sources past the fourth get no row.
   const std::vector<AudioSource> sources = audioView->getSourcesAtSelectedTime();
   for (int row = 0; row < tableRows; row++) {
      QPushButton *button = playButtons[row];
      if (row < static_cast<int>(sources.size())) {
         const AudioSource &source = sources[row];
         button->show();
         button->setEnabled(!isSourceActive(source.id));
         button->setPalette(QPalette(audioView->getSourceColor(source.id)));
         button->setForegroundRole(QPalette::Button);
         // The button's group id is the source id, which idClicked passes to playClicked. Adding a
         // button again replaces its old id, as a row's source changes with the selection.
         buttonGroup->addButton(button, source.id);
         const float values[] = {source.theta, source.phi, source.strength, source.distance};
         labels[row][0]->setText(QString::number(source.id));
         // values leaves out the ID, so column 1 reads values[0], theta. Six significant digits:
         // 12.34567 shows as 12.3457.
         for (int column = 1; column < columns; column++)
            labels[row][column]->setText(QString::number(values[column - 1], 'g', 6));
         for (QLabel *label : labels[row]) label->show();
      } else {
         // An empty row leaves the group so that no stale source id stays tied to its button.
         buttonGroup->removeButton(button);
         button->setEnabled(false);
         for (QLabel *label : labels[row]) label->setText(QString());
      }
   }
}

bool TrackAudioWidget::isSourceActive(int id) const {
   // Looks one activeSpan back, not at the present moment; selectedTime keeps Play disabled while
   // this holds.
   for (const AudioSource &source : audioView->getSourcesAtTime(currentSourceTime() - activeSpan))
      if (source.id == id) return true;
   return false;
}

void TrackAudioWidget::playClicked(int source_id) {
   std::cerr << "TrackAudioWidget::playClicked with source_id : " << source_id << std::endl;
   // The audio output is opened on first use, not for every viewer.
   if (!player)
      player = std::make_unique<MediaSourcePlayer>([this](const QString &text) { playStatusLabel->setText(text); });
   // The folder is read at each click, so a later setRecordingFolder counts from the next one.
   player->play(sourceRecording(source_id, recordingFolder));
}

void TrackAudioWidget::cameraTimeout() {
   const std::vector<AudioSource> recent = audioView->getSourcesAtTime(currentSourceTime() - activeSpan);
   // With no recent source, or a direction that is no number, the camera stays where it was last
   // sent.
   if (recent.empty()) return;
   if (const std::optional<QPoint> position = cameraPosition(recent.front()))
      camera->camera()->panTilt(position->x(), position->y());
}

void TrackAudioWidget::startSphinxServers(int firstPort) {
   for (int i = 0; i < recognisers; i++) {
      auto *process = new QProcess(this);
      process->setWorkingDirectory(settings.recogniserFolder);
      // Connected before start, so that a failure to start is reported too.
      connect(process, &QProcess::errorOccurred, this, &TrackAudioWidget::sphinxProcessError);
      connect(process, &QProcess::started, this, &TrackAudioWidget::sphinxProcessStarted);
      connect(process, &QProcess::finished, this, &TrackAudioWidget::sphinxProcessFinished);
      connect(process, &QProcess::readyReadStandardError, this, &TrackAudioWidget::sphinxProcessReadStdErr);
      connect(process, &QProcess::readyReadStandardOutput, this, &TrackAudioWidget::sphinxProcessReadStdOut);
      // The place in this list is the recogniser number given to addRecog. With firstPort 7000,
      // places 0 to 3 listen on 7000 to 7003.
      processes.append(process);
      process->start("java",
                     {"-classpath", ".:sphinx4.jar:TIDIGITS_8gau_13dCep_16k_40mel_130Hz_6800Hz.jar", "Sphinx4TcpServer",
                      "-p", QString::number(firstPort + i)},
                     QIODevice::ReadWrite);
   }
}

void TrackAudioWidget::sphinxProcessReadStdOut() {
   // The slot is not told which process wrote, so it drains them all; text without the marker is
   // discarded.
   for (int i = 0; i < processes.size(); i++) {
      const QString text = QString::fromLocal8Bit(processes[i]->readAllStandardOutput());
      if (text.contains("RESULT:")) audioView->addRecog(currentSourceTime(), text, i);
   }
}

void TrackAudioWidget::sphinxProcessReadStdErr() {
   for (QProcess *process : processes) {
      const QByteArray text = process->readAllStandardError();
      if (!text.isEmpty()) std::cerr << text.toStdString() << std::endl;
   }
}

void TrackAudioWidget::sphinxProcessStarted() { std::cout << "Sphinx process started" << std::endl; }

// A crash is reported here as well as in sphinxProcessError. The process stays in the list and is
// not restarted.
void TrackAudioWidget::sphinxProcessFinished(int exitCode, QProcess::ExitStatus exitStatus) {
   std::cout << "Sphinx process finished with exit code : " << exitCode << " and exit status : " << exitStatus
             << std::endl;
}

void TrackAudioWidget::sphinxProcessError(QProcess::ProcessError error) {
   const char *message;
   switch (error) {
      // No finished signal follows a failed start, so this message is its only trace.
      case QProcess::FailedToStart: message = "Sphinx Process failed to start"; break;
      case QProcess::Crashed: message = "Sphinx Process crashed"; break;
      case QProcess::Timedout: message = "Sphinx Process timed out"; break;
      case QProcess::ReadError: message = "Sphinx Process read error"; break;
      case QProcess::WriteError: message = "Sphinx Process write error"; break;
      default: message = "Sphinx Process unknown error"; break;
   }
   std::cerr << message << std::endl;
}

}  // namespace NV
