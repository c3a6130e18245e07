#include <csignal>
#include <iostream>

#include "QtVaneApp.h"

int main(int argc, char **argv) {
   std::cerr << "QtVane starting..." << std::endl;
   // A reader that goes away (a pipe, a probe client) must not end the runner.
   std::signal(SIGPIPE, SIG_IGN);
   NV::QtVaneApp app(argc, argv);
   if (app.isRunning()) app.exec();
   return app.exitStatus();
}
