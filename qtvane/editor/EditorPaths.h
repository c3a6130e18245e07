#ifndef NV_EDITOR_PATHS_H
#define NV_EDITOR_PATHS_H

#include <QString>

namespace NV {

// Where the editor's installed files lie: under NORVANE_ROOT when it is set
// (a test), else under the installation or build tree of the running
// program, else under the installation root.
QString norvaneRoot();
// The shared data folder, <root>/share/norvane.
QString norvaneShareFolder();

}  // namespace NV

#endif
