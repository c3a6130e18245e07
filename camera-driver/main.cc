/*
 * Takes the serial device from the command line and runs the event loop, without which the
 * window's timer never ticks.
 */
#include <QApplication>
#include <QCommandLineParser>

#include "CameraBridge.h"

int main(int argc, char **argv) {
   QApplication app(argc, argv);
   QApplication::setApplicationName("ptzdriver");
   QCommandLineParser parser;
   parser.setApplicationDescription("Points a pan/tilt camera through a serial port.");
   parser.addHelpOption();
   const QCommandLineOption device({"d", "device"}, "The camera's serial port.", "path",
                                   NV::CameraBridge::defaultDevice);
   parser.addOption(device);
   // Exits the program itself on --help or an unknown option, before a port is opened.
   parser.process(app);
   NV::CameraBridge bridge(nullptr, parser.value(device));
   bridge.show();
   return app.exec();
}
