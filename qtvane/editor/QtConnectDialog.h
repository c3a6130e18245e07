#ifndef NV_QT_CONNECT_DIALOG_H
#define NV_QT_CONNECT_DIALOG_H

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QModelIndex>
#include <QString>

class QAbstractItemModel;
class QHideEvent;
class QLabel;
class QLineEdit;
class QShowEvent;
class QStandardItem;
class QStandardItemModel;
class QTabWidget;
class QTreeView;
class QUdpSocket;

namespace NV {

// Chooses a running document to attach to: from the documents announced on
// the local network while the dialog is shown, or by a typed host and port.
class QtConnectDialog : public QDialog {
   Q_OBJECT

 public:
   explicit QtConnectDialog(QWidget *parent);

   QString getHost() const { return host; }
   int getPort() const { return port; }
   // The announced name of the chosen document; empty when typed.
   QString getName() const { return chosenName; }

   QTabWidget *tabWidget() const { return tabs; }
   QTreeView *listView() const { return view; }
   QAbstractItemModel *listModel() const;
   QLineEdit *hostField() const { return hostEdit; }
   QLineEdit *portField() const { return portEdit; }

   // A row for an announced document, refreshed when it is already listed;
   // and the removal of rows not announced for a while. nowMs is read from
   // the dialog's monotonic clock unless given.
   void updateModel(const QString &name, const QString &hostName, const QString &portText, qint64 nowMs = -1);
   void expireRows(qint64 nowMs);
   qint64 clockMs() const { return clock.elapsed(); }

   // Announcements carry no proof of origin, so a flood of forged ones may
   // not hold the editor: the list keeps at most this many rows, and one
   // pass of the event loop reads at most this many datagrams.
   static constexpr int rowLimit = 500;
   static constexpr int datagramsPerPass = 64;

 public slots:
   void accept() override;
   void reject() override;

 protected:
   void showEvent(QShowEvent *event) override;
   void hideEvent(QHideEvent *event) override;

 private slots:
   void processPendingDatagrams();
   void indexSelected(const QModelIndex &index);
   void updateModelTime();

 private:
   void setupUi();
   void setupModel();
   void retranslateUi();
   void enableSocket(bool on);
   bool validateForm();

   QTabWidget *tabs = nullptr;
   QTreeView *view = nullptr;
   QStandardItemModel *model = nullptr;
   // Each row's name item by its name, host and port.
   QHash<QString, QStandardItem *> rowsByKey;
   QUdpSocket *socket = nullptr;
   QLabel *hostLabel = nullptr;
   QLabel *portLabel = nullptr;
   QLabel *rangeLabel = nullptr;
   QLineEdit *hostEdit = nullptr;
   QLineEdit *portEdit = nullptr;
   QString host = "localhost";
   int port = 0;
   QString chosenName;
   QElapsedTimer clock;
};

}  // namespace NV

#endif
