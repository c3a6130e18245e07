#ifndef NV_CHANNEL_PORTS_H
#define NV_CHANNEL_PORTS_H

#include <string>
#include <vector>

#include "audio_node.h"

namespace NV {

// The port names of NB_CHANNELS channels, CHANNEL1, CHANNEL2, ... (the tenth
// and later follow the characters after '9'), or LEFT and RIGHT without it.
inline std::vector<std::string> channelPortNames(Node &node, const ParameterSet &params) {
   if (!params.exist("NB_CHANNELS")) return {"LEFT", "RIGHT"};
   // The names run through printable characters only.
   const int channels = lengthParameter(node, params, "NB_CHANNELS", 1);
   if (channels > '~' - '1' + 1) refuseFor(node, "NB_CHANNELS is too large");
   std::vector<std::string> names;
   for (int i = 0; i < channels; ++i) {
      std::string name = "CHANNELX";
      name[7] = static_cast<char>('1' + i);
      names.push_back(name);
   }
   return names;
}

}  // namespace NV

#endif
