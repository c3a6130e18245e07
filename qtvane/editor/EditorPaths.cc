#include "EditorPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace NV {

QString norvaneRoot() {
   const QString root = qEnvironmentVariable("NORVANE_ROOT");
   if (!root.isEmpty()) return root;
   // The installation this program belongs to, or the build tree it was
   // built in, before the fixed root.
   const QString own = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..");
   if (QFileInfo(own + "/share/norvane").isDir()) return own;
   return QStringLiteral(NORVANE_INSTALL_ROOT);
}

QString norvaneShareFolder() { return norvaneRoot() + "/share/norvane"; }

}  // namespace NV
