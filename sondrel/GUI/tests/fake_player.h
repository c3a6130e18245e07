#ifndef NV_FAKE_PLAYER_H
#define NV_FAKE_PLAYER_H

#include <vector>

#include "source_player.h"

namespace NV::test {

// Records what it was asked to play.
class FakePlayer : public SourcePlayer {
 public:
   explicit FakePlayer(std::vector<QString> *played) : played(played) {}
   void play(const QString &file) override { played->push_back(file); }

 private:
   std::vector<QString> *played;
};

}  // namespace NV::test

#endif
