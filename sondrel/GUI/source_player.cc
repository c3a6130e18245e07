#include "source_player.h"

#include <QAudioOutput>
#include <QDir>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace NV {

MediaSourcePlayer::MediaSourcePlayer() : output(new QAudioOutput), player(new QMediaPlayer) {
   player->setAudioOutput(output);
}

MediaSourcePlayer::~MediaSourcePlayer() {
   delete player;
   delete output;
}

void MediaSourcePlayer::play(const QString &file) {
   // Relative names are taken from the working folder, as the recorder wrote them.
   player->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
   player->play();
}

QString sourceRecording(int sourceId, const QString &folder) {
   const QString name = QString("log/source_%1.wav").arg(sourceId);
   return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

}  // namespace NV
