/*
 * Shows the camera's pictures in a scene with a single pixmap item, whose content putImage
 * replaces for each picture the client emits; constructing the view also creates that client,
 * which connects at once.
 */
#include "SNCRZ30View.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>

namespace NV {

SNCRZ30View::SNCRZ30View(QWidget *parent, const std::string &host, int port) : QGraphicsView(parent) {
   setScene(new QGraphicsScene(this));
   item = scene()->addPixmap(QPixmap());
   item->setRotation(180);
   centerOn(item);
   setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
   setMinimumSize(340, 260);
   capture = new SNCRZ30_Capture(host, port, streamSpeed, this);
   connect(capture, &SNCRZ30_Capture::putImage, this, &SNCRZ30View::putImage);
}

void SNCRZ30View::putImage(QPixmap image) { item->setPixmap(image); }

}  // namespace NV
