#include "source_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace NV {

MediaSourcePlayer::MediaSourcePlayer(std::function<void(const QString &)> say) : say(std::move(say)) {}

MediaSourcePlayer::~MediaSourcePlayer() {
   // Nothing the player reports while it goes reaches the viewer.
   if (player) player->disconnect();
   player.reset();
}

void MediaSourcePlayer::play(const QString &file) {
   // Relative names are taken from the working folder, as the recorder wrote them.
   const QString path = QFileInfo(file).absoluteFilePath();
   if (!QFileInfo(path).isFile()) return say(QString("The recording %1 is missing.").arg(path));
   // Qt's media backends crash without an audio output (in the player's
   // constructor or its render thread), so the player is made only once
   // one exists, and each request checks that one still does.
   const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
   if (outputs.isEmpty()) return say(QString("There is no audio output to play %1 on.").arg(path));
   QAudioDevice device = QMediaDevices::defaultAudioOutput();
   if (device.isNull()) device = outputs.front();
   if (!player) {
      output = std::make_unique<QAudioOutput>();
      player = std::make_unique<QMediaPlayer>();
      player->setAudioOutput(output.get());
      QObject::connect(player.get(), &QMediaPlayer::errorOccurred, [this](QMediaPlayer::Error, const QString &why) {
         failed = true;
         say(QString("Cannot play %1: %2").arg(player->source().toLocalFile(), why));
      });
   }
   output->setDevice(device);
   failed = false;
   player->setSource(QUrl::fromLocalFile(path));
   player->play();
   // The player may have refused the file already: its reason stays.
   if (!failed) say(QString("Playing %1.").arg(path));
}

QString sourceRecording(int sourceId, const QString &folder) {
   const QString name = QString("log/source_%1.wav").arg(sourceId);
   return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

}  // namespace NV
