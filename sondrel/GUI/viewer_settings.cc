/*
 * Reads the viewer's stored settings, putting a default in place of each one not set. A port
 * outside 1 to 65535, or one that is no number, is also replaced, with a warning.
 */
#include "viewer_settings.h"

#include <QSettings>

#include "SNCRZ30_Capture.h"
#include "UINodeRepository.h"

namespace NV {

QString ViewerSettings::defaultRecogniserFolder() {
   const std::vector<std::string> folders = installedToolboxFolders();
   // The first folder listed wins; the fixed path is used just when none is listed.
   const QString root = folders.empty() ? QString("/usr/local/lib/norvane/toolbox") : QString::fromStdString(folders.front());
   return root + "/sondrel/sphinx4";
}

ViewerSettings ViewerSettings::load() {
   QSettings stored("norvane", "viewer");
   ViewerSettings settings;
   settings.cameraHost = stored.value(cameraHostKey, QString(SNCRZ30_Capture::defaultHost)).toString();
   bool number = false;
   // number turns false for text such as "eighty", for which toInt gives 0.
   const int port = stored.value(cameraPortKey, SNCRZ30_Capture::defaultPort).toInt(&number);
   if (!number || port < 1 || port > 65535) {
      qWarning("Camera port setting %s is not a port; using %d", qPrintable(stored.value(cameraPortKey).toString()),
               SNCRZ30_Capture::defaultPort);
      settings.cameraPort = SNCRZ30_Capture::defaultPort;
   } else {
      settings.cameraPort = port;
   }
   settings.recogniserFolder = stored.value(recogniserFolderKey, defaultRecogniserFolder()).toString();
   return settings;
}

}  // namespace NV
