/*
 * Finds the install folder at run time: a non-empty NORVANE_ROOT wins over the built-in path.
 */
#include "EditorPaths.h"

#include <QtGlobal>

namespace NV {

QString norvaneRoot() {
   const QString root = qEnvironmentVariable("NORVANE_ROOT");
   return root.isEmpty() ? QStringLiteral(NORVANE_INSTALL_ROOT) : root;
}

QString norvaneShareFolder() { return norvaneRoot() + "/share/norvane"; }

}  // namespace NV
