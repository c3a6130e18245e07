// Renders the MAIN network of a document as the editor shows it, to a PNG.
// Usage: network-screenshot <document> <image.png>. Needs a display.
#include <QApplication>
#include <QPixmap>
#include <iostream>

#include "EditorMessages.h"
#include "QtNetwork.h"
#include "UINodeRepository.h"

int main(int argc, char **argv) {
   if (argc != 3) {
      std::cerr << "Usage: network-screenshot <document> <image.png>" << std::endl;
      return 2;
   }
   QApplication app(argc, argv);
   NV::UIDocument doc(argv[1]);
   try {
      NV::UINodeRepository::Scan();
      doc.load();
   } catch (NV::BaseException *e) {
      std::cerr << NV::takeExceptionText(e).toStdString() << std::endl;
      return 1;
   }
   NV::UINetwork *net = doc.getNetworkNamed("MAIN");
   if (!net) {
      std::cerr << argv[1] << ": no network MAIN" << std::endl;
      return 1;
   }
   NV::QtNetwork view(nullptr, net);
   const QSize margin(40, 40);
   view.resize(view.sceneRect().size().toSize() + margin);
   view.show();
   for (int i = 0; i < 10; ++i) QApplication::processEvents();
   if (!view.grab().save(argv[2])) {
      std::cerr << "Cannot write " << argv[2] << std::endl;
      return 1;
   }
   return 0;
}
