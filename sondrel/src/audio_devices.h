#ifndef NV_AUDIO_DEVICES_H
#define NV_AUDIO_DEVICES_H

// The sound devices as users see them: the listing of the device-listing
// node and the capture node's choice of its input device.

#include <optional>
#include <ostream>
#include <string>

#include "audio_backend.h"

namespace NV {

// The name printed for an API of RtAudio, "" for one it has no name for.
const char *apiName(RtAudio::Api api);

// The compiled APIs, the API in use and every device with its channels,
// formats and rates.
void writeDeviceListing(std::ostream &out, AudioBackend &audio);

// Prints the count and names of the devices and answers the first whose
// name contains wanted or, when wanted is "any", the first probed one with
// at least channels inputs (wanted then becomes its name, which is printed).
// Nothing when no device fits.
std::optional<unsigned> chooseInputDevice(std::ostream &out, AudioBackend &audio, unsigned count,
                                          std::string &wanted, unsigned channels);

}  // namespace NV

#endif
