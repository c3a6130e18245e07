// Renders the editor's main window, with its palette and a document open, to
// a PNG. Usage: editor-screenshot <document> <image.png> [network]. The
// network's tab is shown (MAIN by default). Needs a display.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QTabWidget>
#include <iostream>

#include "EditorMessages.h"
#include "QtDocument.h"
#include "QtNodeTreeView.h"
#include "QtNorvane.h"
#include "QtVaneApp.h"

int main(int argc, char **argv) {
   if (argc != 3 && argc != 4) {
      std::cerr << "Usage: editor-screenshot <document> <image.png> [network]" << std::endl;
      return 2;
   }
   QApplication app(argc, argv);
   try {
      NV::QtVaneApp::loadToolboxes();
   } catch (NV::BaseException *e) {
      std::cerr << NV::takeExceptionText(e).toStdString() << std::endl;
      return 1;
   }
   NV::QtNorvane window;
   window.show();
   NV::QtDocument *document = window.loadDocument(argv[1]);
   window.workspace()->currentSubWindow()->showMaximized();
   const QString network = argc == 4 ? argv[3] : "MAIN";
   for (int i = 0; i < document->tabs()->count(); ++i)
      if (document->tabs()->tabText(i) == network) document->tabs()->setCurrentIndex(i);
   window.palette()->expandToDepth(1);
   for (int i = 0; i < 10; ++i) QApplication::processEvents();
   if (!window.grab().save(argv[2])) {
      std::cerr << "Cannot write " << argv[2] << std::endl;
      return 1;
   }
   return 0;
}
