#ifndef NV_PTZ_VISCA_H
#define NV_PTZ_VISCA_H

#include <QByteArray>

// The camera's serial commands, byte for byte.
namespace NV::visca {

constexpr int maxPanSpeed = 24;
constexpr int maxTiltSpeed = 20;

QByteArray autoPanTiltSpeedOff();
QByteArray panTiltPositionInquiry();

// A pan or tilt position, clamped into the camera's range, in the units the
// absolute-position command carries.
int panUnits(int pan);
int tiltUnits(int tilt);

// The absolute-position command for positions in camera units; the speeds are
// clamped into [0, maxPanSpeed] and [0, maxTiltSpeed].
QByteArray absolutePosition(int panUnits, int tiltUnits, int panSpeed, int tiltSpeed);

}  // namespace NV::visca

#endif
