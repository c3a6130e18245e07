#ifndef NV_SNCRZ30_VIEW_H
#define NV_SNCRZ30_VIEW_H

#include <QGraphicsView>
#include <QPixmap>
#include <string>

#include "SNCRZ30_Capture.h"

class QGraphicsPixmapItem;

namespace NV {

// Shows the network camera's pictures, turned by 180 degrees (the camera
// hangs upside down), and owns the camera's client.
class SNCRZ30View : public QGraphicsView {
   Q_OBJECT

 public:
   static constexpr int streamSpeed = 10;

   explicit SNCRZ30View(QWidget *parent = nullptr, const std::string &host = SNCRZ30_Capture::defaultHost,
                        int port = SNCRZ30_Capture::defaultPort);

   SNCRZ30_Capture *camera() const { return capture; }
   QGraphicsPixmapItem *pictureItem() const { return item; }

 public slots:
   void putImage(QPixmap image);

 private:
   QGraphicsPixmapItem *item;
   SNCRZ30_Capture *capture;
};

}  // namespace NV

#endif
