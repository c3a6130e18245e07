/*
 * Writes the sound devices as text and picks one for capture, reaching the sound system only
 * through the AudioBackend it is given. Both the listing and the choice number devices from 0 to
 * the count less one and ask the backend again on every call, so nothing is cached between them.
 * Exceptions from the backend are not caught here: they reach the caller with part of the text
 * already written.
 */
#include "audio_devices.h"

namespace NV {

const char *apiName(RtAudio::Api api) {
   switch (api) {
      case RtAudio::LINUX_ALSA: return "Linux ALSA";
      case RtAudio::LINUX_PULSE: return "Linux PulseAudio";
      case RtAudio::LINUX_OSS: return "Linux OSS";
      case RtAudio::UNIX_JACK: return "Jack Client";
      case RtAudio::MACOSX_CORE: return "OSX Core Audio";
      case RtAudio::WINDOWS_WASAPI: return "Windows WASAPI";
      case RtAudio::WINDOWS_ASIO: return "Windows ASIO";
      case RtAudio::WINDOWS_DS: return "Windows Direct Sound";
      case RtAudio::RTAUDIO_DUMMY: return "RtAudio Dummy";
      default: return "";
   }
}

namespace {

void writeDevice(std::ostream &out, const RtAudio::DeviceInfo &info) {
   out << "\nDevice Name = " << info.name << "\n";
   // An unprobed device ends its entry here, because its channel, format and rate fields mean
   // something only after a successful probe.
   if (!info.probed) {
      out << "Probe Status = UNsuccessful\n";
      return;
   }
   out << "Probe Status = Successful\n";
   out << "Output Channels = " << info.outputChannels << "\n";
   out << "Input Channels = " << info.inputChannels << "\n";
   out << "Duplex Channels = " << info.duplexChannels << "\n";
   out << (info.isDefaultOutput ? "This is the default output device.\n" : "This is NOT the default output device.\n");
   out << (info.isDefaultInput ? "This is the default input device.\n" : "This is NOT the default input device.\n");
   if (info.nativeFormats == 0) {
      out << "No natively supported data formats(?)!";
   } else {
      // nativeFormats is a bit mask, so one device can print several lines: RTAUDIO_SINT16 |
      // RTAUDIO_FLOAT32 gives the 16-bit int and 32-bit float lines, in table order.
      static const std::pair<RtAudioFormat, const char *> formats[] = {
          {RTAUDIO_SINT8, "  8-bit int\n"},     {RTAUDIO_SINT16, "  16-bit int\n"},
          {RTAUDIO_SINT24, "  24-bit int\n"},   {RTAUDIO_SINT32, "  32-bit int\n"},
          {RTAUDIO_FLOAT32, "  32-bit float\n"}, {RTAUDIO_FLOAT64, "  64-bit float\n"}};
      out << "Natively supported data formats:\n";
      for (const auto &[bit, text] : formats)
         if (info.nativeFormats & bit) out << text;
   }
   if (info.sampleRates.empty()) {
      out << "No supported sample rates found!" << std::endl;
   } else {
      out << "Supported sample rates = ";
      for (unsigned rate : info.sampleRates) out << rate << " ";
      out << std::endl;
   }
}

}  // namespace

void writeDeviceListing(std::ostream &out, AudioBackend &audio) {
   out << "\nCompiled APIs:\n";
   for (RtAudio::Api api : audio.compiledApis()) out << "  " << apiName(api) << std::endl;
   out << "\nCurrent API: " << apiName(audio.currentApi()) << std::endl;
   // Read once, so that the number printed and the number of entries below it agree.
   const unsigned count = audio.deviceCount();
   out << "\nFound " << count << " device(s) ...\n";
   for (unsigned i = 0; i < count; i++) {
      out << std::endl << "####### device number: " << i << std::endl;
      writeDevice(out, audio.deviceInfo(i));
   }
   out << std::endl;
}

std::optional<unsigned> chooseInputDevice(std::ostream &out, AudioBackend &audio, unsigned count,
                                          std::string &wanted, unsigned channels) {
   // Every device is queried and printed before one is chosen, so the output is complete even when
   // device 0 already fits.
   std::vector<RtAudio::DeviceInfo> devices;
   out << "Audio device count = " << count << std::endl;
   for (unsigned i = 0; i < count; i++) {
      devices.push_back(audio.deviceInfo(i));
      if (devices.back().probed)
         out << "Audio device found = " << devices.back().name << std::endl;
      else
         out << "Audio device " << i << " is busy or unavailable..." << std::endl;
   }
   for (unsigned i = 0; i < count; i++) {
      const RtAudio::DeviceInfo &d = devices[i];
      // A name matches as a case-sensitive substring and is enough by itself; channels and probed
      // count only for "any". With channels 8 and probed devices of 2, 8 and 16 inputs, "any"
      // answers 1.
      if (wanted != "any") {
         if (d.name.find(wanted) != std::string::npos) return i;
      } else if (d.inputChannels >= channels && d.probed) {
         // wanted is the caller's own string: once it holds the full name, a later call with it
         // looks for that name instead of any device that fits.
         wanted = d.name;
         out << "Using audio device = " << wanted << std::endl;
         return i;
      }
   }
   return std::nullopt;
}

}  // namespace NV
