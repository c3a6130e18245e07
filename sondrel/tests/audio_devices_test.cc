/*
 * Checks the device kernels against a fake sound system: the names given to RtAudio's APIs, the
 * printed device listing and the choice of an input device. Each device test fills a
 * FakeSoundSystem first, puts a FakeAudio over it and compares the text written to a string
 * stream. The texts are compared whole, so a changed space or line break in the output fails a
 * test.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "audio_devices.h"
#include "fake_audio.h"

namespace NV {
namespace {

using namespace NV::test;

// Our names, looked up by RtAudio's own identifier of each API, so that the
// table follows RtAudio's enumeration and not a numbering of its own.
TEST(AudioDevices, NamesEveryApiOfRtAudio) {
   // The lookup uses at(), which throws for an identifier missing here, so an API that RtAudio
   // adds fails the test until it gets a name.
   const std::map<std::string, std::string> byIdentifier{
       {"alsa", "Linux ALSA"},       {"pulse", "Linux PulseAudio"},      {"oss", "Linux OSS"},
       {"jack", "Jack Client"},      {"core", "OSX Core Audio"},         {"wasapi", "Windows WASAPI"},
       {"asio", "Windows ASIO"},     {"ds", "Windows Direct Sound"},     {"dummy", "RtAudio Dummy"}};
   // UNSPECIFIED has no entry in the table, so the loop starts after it and it is checked
   // separately below.
   for (int a = RtAudio::UNSPECIFIED + 1; a < RtAudio::NUM_APIS; a++) {
      const auto api = static_cast<RtAudio::Api>(a);
      EXPECT_EQ(apiName(api), byIdentifier.at(RtAudio::getApiName(api))) << a;
   }
   EXPECT_STREQ(apiName(RtAudio::UNSPECIFIED), "");
}

// The sound system must be set up before the call, as the listing is written at once.
std::string listing(FakeSoundSystem &sound) {
   FakeAudio audio(sound);
   std::ostringstream out;
   writeDeviceListing(out, audio);
   return out.str();
}

TEST(AudioDevices, ListsNoDeviceOnAMachineWithout) {
   FakeSoundSystem sound;
   sound.devices.clear();
   EXPECT_EQ(listing(sound),
             "\nCompiled APIs:\n  Jack Client\n  Linux PulseAudio\n  Linux ALSA\n"
             "\nCurrent API: Linux ALSA\n"
             "\nFound 0 device(s) ...\n"
             "\n");
}

// A probed device in full, one with neither native formats nor rates, and
// one whose probe failed.
TEST(AudioDevices, ListsEachDevice) {
   FakeSoundSystem sound;
   sound.current = RtAudio::UNIX_JACK;
   // The second argument is the number of input channels, which the listing shows as 8. The output
   // and duplex counts are set by hand.
   RtAudio::DeviceInfo full = fakeDevice("system", 8);
   full.outputChannels = 2;
   full.duplexChannels = 2;
   full.isDefaultInput = true;
   // All six format bits are set, so every format line has to appear, in this order.
   full.nativeFormats = RTAUDIO_SINT8 | RTAUDIO_SINT16 | RTAUDIO_SINT24 | RTAUDIO_SINT32 | RTAUDIO_FLOAT32 |
                        RTAUDIO_FLOAT64;
   RtAudio::DeviceInfo bare = fakeDevice("bare", 1);
   bare.nativeFormats = 0;
   bare.sampleRates.clear();
   // The default flags are the reverse of the first device's, so both wordings are checked for
   // input and for output.
   bare.isDefaultOutput = true;
   // The false marks a failed probe; such a device is listed with its name and status only.
   sound.devices = {full, bare, fakeDevice("busy", 4, false)};
   EXPECT_EQ(listing(sound),
             "\nCompiled APIs:\n  Jack Client\n  Linux PulseAudio\n  Linux ALSA\n"
             "\nCurrent API: Jack Client\n"
             "\nFound 3 device(s) ...\n"
             "\n####### device number: 0\n"
             "\nDevice Name = system\n"
             "Probe Status = Successful\nOutput Channels = 2\nInput Channels = 8\nDuplex Channels = 2\n"
             "This is NOT the default output device.\nThis is the default input device.\n"
             "Natively supported data formats:\n  8-bit int\n  16-bit int\n  24-bit int\n  32-bit int\n"
             "  32-bit float\n  64-bit float\n"
             "Supported sample rates = 16000 48000 \n"
             "\n####### device number: 1\n"
             "\nDevice Name = bare\n"
             "Probe Status = Successful\nOutput Channels = 0\nInput Channels = 1\nDuplex Channels = 0\n"
             "This is the default output device.\nThis is NOT the default input device.\n"
             "No natively supported data formats(?)!No supported sample rates found!\n"
             "\n####### device number: 2\n"
             "\nDevice Name = busy\n"
             "Probe Status = UNsuccessful\n"
             "\n");
}

TEST(AudioDevices, ChoosesTheInputDevice) {
   FakeSoundSystem sound;
   // The position in this list is the number a case expects. "array" gives 1, since "busy array"
   // is the first name containing it, while "Array" gives none because case counts. For any with 9
   // channels, 2 and 8 inputs are too few and the busy device is passed over, which leaves 3.
   sound.devices = {fakeDevice("USB mic", 2), fakeDevice("busy array", 8, false), fakeDevice("array A", 8),
                    fakeDevice("array B", 16)};
   FakeAudio audio(sound);
   struct Case {
      std::string wanted;
      unsigned channels;
      std::optional<unsigned> chosen;
      std::string name;  // what wanted becomes
   };
   // A name matches whether probed or not and whatever its channels; any
   // takes the first probed device with enough inputs.
   for (const Case &c : {Case{"array", 8, 1, "array"}, Case{"mic", 8, 0, "mic"}, Case{"any", 8, 2, "array A"},
                         Case{"any", 2, 0, "USB mic"}, Case{"any", 9, 3, "array B"}, Case{"any", 17, {}, "any"},
                         Case{"Array", 1, {}, "Array"}}) {
      // The choice writes the device's name back into its argument when any finds one, so each
      // case works on a copy.
      std::string wanted = c.wanted;
      std::ostringstream out;
      EXPECT_EQ(chooseInputDevice(out, audio, 4, wanted, c.channels), c.chosen) << c.wanted << " " << c.channels;
      EXPECT_EQ(wanted, c.name);
      const std::string devices =
          "Audio device count = 4\nAudio device found = USB mic\nAudio device 1 is busy or unavailable...\n"
          "Audio device found = array A\nAudio device found = array B\n";
      // The devices are all printed even when an early one matches. The last line appears only for
      // any with a result; c.chosen tests that there is a number, so device 0 counts as found.
      EXPECT_EQ(out.str(), devices + (c.wanted == "any" && c.chosen ? "Using audio device = " + c.name + "\n" : ""));
   }
}

}  // namespace
}  // namespace NV
