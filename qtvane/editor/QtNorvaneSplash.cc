/*
 * Loads the splash picture from the share folder, fits the window to its size and shows progress
 * texts over it in black.
 */
#include "QtNorvaneSplash.h"

#include "EditorPaths.h"

namespace NV {

QString QtNorvaneSplash::picturePath() { return norvaneShareFolder() + "/NorvaneSplashScreen.jpg"; }

QtNorvaneSplash::QtNorvaneSplash() : QSplashScreen(QPixmap(), Qt::WindowStaysOnTopHint) {
   const QPixmap picture(picturePath());
   setPixmap(picture);
   resize(picture.width(), picture.height());
}

void QtNorvaneSplash::displayMessage(QString text) { showMessage("Loading : " + text, Qt::AlignLeft, Qt::black); }

}  // namespace NV
