#ifndef NV_EDITOR_MAIN_H
#define NV_EDITOR_MAIN_H

namespace NV {

// The editor's start-up ("qtvane --editor [documents...]" runs the editor
// program with the documents as its arguments): shows the splash while the
// toolboxes load, then the main window with the documents opened and tiled.
// Returns the exit code.
int runEditor(int argc, char **argv);

}  // namespace NV

#endif
