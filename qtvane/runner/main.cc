#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "QtVaneApp.h"

namespace {

// "qtvane --editor [documents...]" hands over to the editor program beside
// this one, so that the runner itself never loads the GUI.
int startEditor(int argc, char **argv) {
   std::string self(4096, '\0');
   const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
   if (length <= 0) {
      std::cerr << "Cannot find the editor: " << std::strerror(errno) << std::endl;
      return 1;
   }
   self.resize(static_cast<std::size_t>(length));
   const std::string editor = self.substr(0, self.rfind('/') + 1) + "qtvane-editor";
   std::vector<char *> arguments{const_cast<char *>(editor.c_str())};
   for (int i = 2; i < argc; i++) arguments.push_back(argv[i]);
   arguments.push_back(nullptr);
   ::execv(editor.c_str(), arguments.data());
   std::cerr << "Cannot start the editor " << editor << ": " << std::strerror(errno) << std::endl;
   return 1;
}

}  // namespace

int main(int argc, char **argv) {
   if (argc > 1 && std::strcmp(argv[1], "--editor") == 0) return startEditor(argc, argv);
   std::cerr << "QtVane starting..." << std::endl;
   // A reader that goes away (a pipe, a probe client) must not end the runner.
   std::signal(SIGPIPE, SIG_IGN);
   NV::QtVaneApp app(argc, argv);
   if (app.isRunning()) app.exec();
   return app.exitStatus();
}
