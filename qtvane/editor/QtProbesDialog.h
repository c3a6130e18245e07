#ifndef NV_QT_PROBES_DIALOG_H
#define NV_QT_PROBES_DIALOG_H

#include <QDialog>

class QTcpSocket;
class QTextEdit;
class QVBoxLayout;

namespace NV {

class QtProcessWindow;

// Lists the probe-able links of a running document, line by line as its
// server reports them, over a connection of its own.
class QtProbesDialog : public QDialog {
   Q_OBJECT

 public:
   explicit QtProbesDialog(QtProcessWindow *window);
   ~QtProbesDialog() override;

   QTextEdit *textView() const { return text; }

 public slots:
   void connected();
   void readyRead();

 private:
   QtProcessWindow *window;
   QTcpSocket *socket;
   QTextEdit *text;
   QVBoxLayout *layout;
};

}  // namespace NV

#endif
