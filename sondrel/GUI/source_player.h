#ifndef NV_SOURCE_PLAYER_H
#define NV_SOURCE_PLAYER_H

#include <QString>
#include <functional>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace NV {

// Plays a recorded source. The viewer plays through this seam, so that it
// can be driven without a sound device.
class SourcePlayer {
 public:
   virtual ~SourcePlayer() = default;
   virtual void play(const QString &file) = 0;
};

// Plays on the default audio output, and tells the user through say() what
// became of each request: playing, or why not.
class MediaSourcePlayer : public SourcePlayer {
 public:
   explicit MediaSourcePlayer(std::function<void(const QString &)> say);
   ~MediaSourcePlayer() override;
   void play(const QString &file) override;

 private:
   std::function<void(const QString &)> say;
   bool failed = false;  // the player reported an error for this request
   std::unique_ptr<QAudioOutput> output;
   std::unique_ptr<QMediaPlayer> player;
};

// The file the WAV recorder writes for a source in the folder the document
// runs in; without a folder, relative to the working folder.
QString sourceRecording(int sourceId, const QString &folder = {});

}  // namespace NV

#endif
