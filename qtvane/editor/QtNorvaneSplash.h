#ifndef NV_QT_NORVANE_SPLASH_H
#define NV_QT_NORVANE_SPLASH_H

#include <QSplashScreen>

namespace NV {

// The splash shown while the editor loads its toolboxes. A missing picture
// gives an empty splash, not an error.
class QtNorvaneSplash : public QSplashScreen {
   Q_OBJECT

 public:
   QtNorvaneSplash();

   static QString picturePath();

 public slots:
   void displayMessage(QString text);
};

}  // namespace NV

#endif
