/*
 * Builds complete commands, each ending in FF; positions are clamped, then scaled, then split into
 * nibbles.
 */
#include "visca.h"

#include <algorithm>

namespace NV::visca {

namespace {

// The cast truncates toward zero: 1700 gives 2448.5, so 2448, but -1700 gives -2447.5, so -2447.
int scaled(int position) { return static_cast<int>(static_cast<double>(static_cast<float>(position)) * 1.44 + 0.5); }

// Four bytes, each holding one 4-bit group of the low 16 bits, most
// significant first.
void appendNibbles(QByteArray &bytes, int value) {
   // The mask keeps negatives as 16-bit two's complement: -827 is FCC5, sent as 0F 0C 0C 05.
   const unsigned bits = static_cast<unsigned>(value) & 0xFFFFu;
   for (int shift = 12; shift >= 0; shift -= 4) bytes += static_cast<char>((bits >> shift) & 0xFu);
}

}  // namespace

QByteArray autoPanTiltSpeedOff() { return QByteArray::fromHex("8101062403FF"); }

QByteArray panTiltPositionInquiry() { return QByteArray::fromHex("81090612FF"); }

int panUnits(int pan) { return scaled(std::clamp(pan, -1700, 1700)); }

int tiltUnits(int tilt) { return scaled(std::clamp(tilt, -575, 425)); }

// Only the speeds are clamped here; positions must already come from panUnits() and tiltUnits().
QByteArray absolutePosition(int panUnits, int tiltUnits, int panSpeed, int tiltSpeed) {
   QByteArray bytes = QByteArray::fromHex("81010602");
   bytes += static_cast<char>(std::clamp(panSpeed, 0, maxPanSpeed));
   bytes += static_cast<char>(std::clamp(tiltSpeed, 0, maxTiltSpeed));
   appendNibbles(bytes, panUnits);
   appendNibbles(bytes, tiltUnits);
   bytes += '\xFF';
   return bytes;
}

}  // namespace NV::visca
