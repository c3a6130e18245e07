/*
 * Lets the user choose a running document, either from a list of those announcing themselves over
 * UDP or by typing host and port. The socket listens while the dialog is shown. Each valid
 * datagram adds a row or refreshes its time, and a timer removes rows that have fallen silent. The
 * model's rows and the rowsByKey index describe the same documents and must change together. On
 * acceptance, both tabs store their choice in the same host, port and name members.
 */
#include "QtConnectDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QTreeView>
#include <QUdpSocket>
#include <QVBoxLayout>

#include "NorvaneWire.h"
#include "ProcessTools.h"

namespace NV {

namespace {
enum Column { NameColumn, HostColumn, PortColumn, ActivityColumn };
// The monotonic time of a row's last announcement, beside its time of day.
constexpr int activityRole = Qt::UserRole + 1;

// No part of an announcement holds its separator, so the joined parts name
// one row.
QString rowKey(const QString &name, const QString &host, const QString &port) {
   // Host and port are part of the key, so two documents of the same name on different hosts get
   // separate rows.
   return QStringList{name, host, port}.join(wire::announcementSeparator);
}
}  // namespace

QtConnectDialog::QtConnectDialog(QWidget *parent) : QDialog(parent) {
   clock.start();
   // The order matters: setupModel needs the view, and retranslateUi the labels, that setupUi
   // creates.
   setupUi();
   setupModel();
   retranslateUi();
}

QAbstractItemModel *QtConnectDialog::listModel() const { return model; }

void QtConnectDialog::setupUi() {
   if (objectName().isEmpty()) setObjectName("QtConnectDialog");
   resize(350, 300);
   QVBoxLayout *layout = new QVBoxLayout(this);
   tabs = new QTabWidget(this);
   QWidget *listPage = new QWidget;
   QHBoxLayout *listLayout = new QHBoxLayout(listPage);
   view = new QTreeView(listPage);
   view->setMinimumWidth(310);
   listLayout->addWidget(view);
   tabs->addTab(listPage, tr("Select a document"));

   QWidget *typedPage = new QWidget;
   hostLabel = new QLabel(typedPage);
   hostLabel->setObjectName("label");
   hostLabel->setGeometry(20, 30, 31, 28);
   hostEdit = new QLineEdit(host, typedPage);
   hostEdit->setObjectName("lineEdit_host");
   hostEdit->setGeometry(60, 30, 158, 28);
   portLabel = new QLabel(typedPage);
   portLabel->setObjectName("label_2");
   portLabel->setGeometry(20, 70, 28, 28);
   portEdit = new QLineEdit(QString::number(port), typedPage);
   portEdit->setObjectName("lineEdit_port");
   portEdit->setGeometry(60, 70, 61, 28);
   // Five digits are enough for 65535; larger values such as 99999 are left to the check in
   // validateForm.
   portEdit->setMaxLength(5);
   rangeLabel = new QLabel(typedPage);
   rangeLabel->setObjectName("label_3");
   rangeLabel->setGeometry(130, 70, 150, 28);
   tabs->addTab(typedPage, tr("Connect to..."));
   layout->addWidget(tabs);

   QDialogButtonBox *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
   buttons->setObjectName("buttonBox");
   buttons->setCenterButtons(false);
   connect(buttons, &QDialogButtonBox::accepted, this, &QtConnectDialog::accept);
   connect(buttons, &QDialogButtonBox::rejected, this, &QtConnectDialog::reject);
   layout->addWidget(buttons);
}

void QtConnectDialog::retranslateUi() {
   setWindowTitle(tr("Remote document"));
   hostLabel->setText(tr("Host :"));
   portLabel->setText(tr("Port :"));
   rangeLabel->setText(tr("(1 through 65535)"));
}

void QtConnectDialog::setupModel() {
   model = new QStandardItemModel(0, 4, this);
   model->setHorizontalHeaderLabels({tr("Name"), tr("Host"), tr("Port"), tr("Activity")});
   view->setModel(model);
   view->setRootIsDecorated(false);
   view->setAlternatingRowColors(true);
   view->setSelectionBehavior(QAbstractItemView::SelectRows);
   view->setSelectionMode(QAbstractItemView::SingleSelection);
   view->setEditTriggers(QAbstractItemView::NoEditTriggers);
   // The column is hidden but still carries the time that expireRows compares.
   view->setColumnHidden(ActivityColumn, true);
   connect(view, &QTreeView::doubleClicked, this, &QtConnectDialog::indexSelected);
   QTimer *timer = new QTimer(this);
   connect(timer, &QTimer::timeout, this, &QtConnectDialog::updateModelTime);
   // The period equals the lifetime, so a silent row goes roughly 6 to 12 seconds after its last
   // announcement, depending on when the timer fires.
   timer->start(announcementLifetimeMs);
}

void QtConnectDialog::enableSocket(bool on) {
   // The socket is created on first use and then kept; later calls only bind or close it, so
   // readyRead is connected once.
   if (!socket) {
      socket = new QUdpSocket(this);
      connect(socket, &QUdpSocket::readyRead, this, &QtConnectDialog::processPendingDatagrams);
   }
   if (!on) {
      socket->close();
      return;
   }
   // A failed bind costs only the live list; an address can still be typed on the other tab.
   if (!socket->bind(wire::announcementPort)) {
      socket->close();
      QMessageBox::warning(this, tr("Warning"), tr("Unable to link socket to the port '%1'.").arg(wire::announcementPort),
                           QMessageBox::Ok);
   }
}

void QtConnectDialog::showEvent(QShowEvent *event) {
   enableSocket(true);
   QDialog::showEvent(event);
}

void QtConnectDialog::hideEvent(QHideEvent *event) {
   enableSocket(false);
   QDialog::hideEvent(event);
}

void QtConnectDialog::processPendingDatagrams() {
   // Datagrams left over bring the socket's notice again on the next pass.
   for (int n = 0; n < datagramsPerPass && socket->hasPendingDatagrams(); ++n) {
      const QNetworkDatagram datagram = socket->receiveDatagram();
      if (const std::optional<Announcement> announced = parseAnnouncement(datagram.data()))
         updateModel(announced->name, announced->host, announced->port);
   }
}

void QtConnectDialog::updateModel(const QString &name, const QString &hostName, const QString &portText,
                                  qint64 nowMs) {
   // A negative time stands for the present, read from the same clock that expireRows is given.
   if (nowMs < 0) nowMs = clockMs();
   const QString key = rowKey(name, hostName, portText);
   QStandardItem *first = rowsByKey.value(key);
   if (!first) {
      // At the limit new documents are ignored, while rows already listed are still refreshed
      // above this check's reach.
      if (model->rowCount() >= rowLimit) return;
      first = new QStandardItem(name);
      model->appendRow({first, new QStandardItem(hostName), new QStandardItem(portText), new QStandardItem});
      rowsByKey.insert(key, first);
   }
   // The row number is asked from the item each time, because removing earlier rows shifts it.
   QStandardItem *activity = model->item(first->row(), ActivityColumn);
   activity->setText(QTime::currentTime().toString());
   // Expiry uses this monotonic value rather than the visible time of day, so setting the system
   // clock does not drop or keep rows.
   activity->setData(nowMs, activityRole);
}

void QtConnectDialog::expireRows(qint64 nowMs) {
   // The row advances only when nothing was removed. If row 1 of three goes, the former row 2
   // becomes row 1 and is examined next.
   for (int row = 0; row < model->rowCount();) {
      // A row last heard at 1000 ms stays at 7000 and goes at 7001.
      if (announcementExpired(model->item(row, ActivityColumn)->data(activityRole).toLongLong(), nowMs)) {
         // The index entry goes first: its key is built from the row's texts, and removeRow
         // deletes the items, which would leave a dangling pointer in rowsByKey. The rebuilt key
         // matches because the cells cannot be edited.
         rowsByKey.remove(rowKey(model->item(row, NameColumn)->text(), model->item(row, HostColumn)->text(),
                                 model->item(row, PortColumn)->text()));
         model->removeRow(row);
      } else {
         ++row;
      }
   }
}

void QtConnectDialog::updateModelTime() { expireRows(clockMs()); }

void QtConnectDialog::indexSelected(const QModelIndex &index) {
   // A double click takes the same path as the OK button, including the form check.
   if (index.isValid()) accept();
}

bool QtConnectDialog::validateForm() {
   if (tabs->currentIndex() == 0) {
      const QModelIndexList selected = view->selectionModel()->selectedIndexes();
      // Whole rows are selected, so fewer than three cells means that no row is chosen, for
      // instance because it has just expired.
      if (selected.size() < 3) {
         QMessageBox::warning(this, tr("Error"), tr("No address selected."), QMessageBox::Ok);
         return false;
      }
      const int row = selected.first().row();
      host = model->item(row, HostColumn)->text();
      port = model->item(row, PortColumn)->text().toInt();
      chosenName = model->item(row, NameColumn)->text();
      return true;
   }
   const QString typedHost = hostEdit->text();
   int typedPort = 0;
   // The typed values go through local variables, so a refused form leaves the previous host and
   // port as they were.
   const QString error = connectFormError(typedHost, portEdit->text(), typedPort);
   if (!error.isEmpty()) {
      QMessageBox::warning(this, tr("Error"), error, QMessageBox::Ok);
      return false;
   }
   host = typedHost;
   port = typedPort;
   // A typed address has no announced name; an earlier choice from the list must not linger.
   chosenName.clear();
   return true;
}

void QtConnectDialog::accept() {
   // When the check fails the dialog stays open for a correction.
   if (validateForm()) QDialog::accept();
}

void QtConnectDialog::reject() {
   // Cancelling puts the last accepted address back into the fields, so discarded typing does not
   // reappear when the dialog is shown again.
   hostEdit->setText(host);
   portEdit->setText(QString::number(port));
   QDialog::reject();
}

}  // namespace NV
