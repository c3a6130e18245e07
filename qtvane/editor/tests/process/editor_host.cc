// The editor's main window in a program of its own, for tests that end the
// editor abruptly: opens the document named by the argument, presses its RUN
// button and prints "runner <pid>" once the child runner has started.
#include <QApplication>
#include <QPushButton>
#include <iostream>

#include "QtDocument.h"
#include "QtNorvane.h"
#include "QtProcessWindow.h"

int main(int argc, char **argv) {
   qputenv("QT_QPA_PLATFORM", "offscreen");
   QApplication app(argc, argv);
   if (argc != 2) return 2;
   NV::QtNorvane main;
   NV::QtDocument *document = main.loadDocument(argv[1]);
   for (QPushButton *button : document->findChildren<QPushButton *>())
      if (button->text() == "RUN") button->click();
   NV::QtProcessWindow *window = main.findChild<NV::QtProcessWindow *>();
   if (!window || !window->getProcess()) return 3;
   QProcess *runner = window->getProcess();
   QObject::connect(runner, &QProcess::started,
                    [runner] { std::cout << "runner " << runner->processId() << std::endl; });
   return app.exec();
}
