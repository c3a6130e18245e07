/*
 * Relays stop signals through a pipe: the handler writes the signal's number, and the notifier
 * wakes the event loop to read it and emit the Qt signal. The pipe is file-wide because a plain
 * handler function receives no object.
 */
#include "StopSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace NV {

namespace {

int relayPipe[2] = {-1, -1};
const int stopSignals[] = {SIGTERM, SIGINT};

void relay(int signalNumber) {
   const int saved = errno;
   // The numbers fit in a byte: SIGTERM arrives as 15, SIGINT as 2.
   const unsigned char byte = static_cast<unsigned char>(signalNumber);
   // A full pipe already holds a request: dropping this one loses nothing.
   [[maybe_unused]] ssize_t written = ::write(relayPipe[1], &byte, 1);
   errno = saved;
}

}  // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent) {
   // Without a pipe the notifier stays null and the signals keep their former actions.
   if (::pipe2(relayPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
   notifier = new QSocketNotifier(relayPipe[0], QSocketNotifier::Read, this);
   connect(notifier, &QSocketNotifier::activated, this, &StopSignals::readPipe);
   struct sigaction action = {};
   action.sa_handler = relay;
   sigemptyset(&action.sa_mask);
   // Other threads' system calls go on as if nothing happened.
   action.sa_flags = SA_RESTART;
   for (int signalNumber : stopSignals) ::sigaction(signalNumber, &action, nullptr);
}

StopSignals::~StopSignals() {
   if (!notifier) return;
   // Default actions return before the descriptors close, so later signals no longer reach relay.
   for (int signalNumber : stopSignals) std::signal(signalNumber, SIG_DFL);
   delete notifier;
   ::close(relayPipe[0]);
   ::close(relayPipe[1]);
   relayPipe[0] = relayPipe[1] = -1;
}

void StopSignals::readPipe() {
   unsigned char byte;
   while (::read(relayPipe[0], &byte, 1) == 1) emit stopRequested(byte);
}

}  // namespace NV
