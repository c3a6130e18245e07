#ifndef NV_QT_PROBES_DIALOG_H
#define NV_QT_PROBES_DIALOG_H

#include <QDialog>
#include <memory>

class QTcpSocket;
class QTextEdit;
class QVBoxLayout;

namespace NV {

class BoundedTextLog;
class QtProcessWindow;

// Lists the probe-able links of a running document, line by line as its
// server reports them, over a connection of its own.
class QtProbesDialog : public QDialog {
   Q_OBJECT

 public:
   explicit QtProbesDialog(QtProcessWindow *window);
   ~QtProbesDialog() override;

   QTextEdit *textView() const { return text; }

   // A line of the list names one link: far shorter than this.
   static constexpr qint64 maxLineBytes = 64 * 1024;

 public slots:
   void connected();
   void readyRead();

 private:
   QtProcessWindow *window;
   QTcpSocket *socket;
   QTextEdit *text;
   QVBoxLayout *layout;
   // Keeps the last lines of a list that never ends.
   std::unique_ptr<BoundedTextLog> log;
};

}  // namespace NV

#endif
