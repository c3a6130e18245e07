#ifndef NV_VIEWER_SETTINGS_H
#define NV_VIEWER_SETTINGS_H

#include <QString>

namespace NV {

// What the viewer reads from the user's settings ("norvane", "viewer"):
// where the network camera answers and where the recognisers run.
struct ViewerSettings {
   static constexpr const char *cameraHostKey = "camera/host";
   static constexpr const char *cameraPortKey = "camera/port";
   static constexpr const char *recogniserFolderKey = "recognisers/folder";

   QString cameraHost;
   int cameraPort = 0;
   QString recogniserFolder;

   // The stored settings, with the defaults for those not set.
   static ViewerSettings load();
   // Where the recognisers are installed with the toolbox.
   static QString defaultRecogniserFolder();
};

}  // namespace NV

#endif
