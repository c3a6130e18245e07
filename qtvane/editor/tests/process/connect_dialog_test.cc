/*
 * Checks the dialog that chooses a remote document, from a list of announced documents or from a
 * typed host and port, and the window opened on the chosen address. One test sends real datagrams
 * to the announcement port, while others add rows through updateModel with times of their own, so
 * expiry needs no waiting. Showing the dialog can raise a warning if that port is taken, so an
 * answer is queued beforehand. After an accepted choice, getHost and getPort return the address.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTcpServer>
#include <QTextEdit>
#include <QTreeView>
#include <QUdpSocket>

#include "../editor/editor_fixture.h"
#include "NorvaneWire.h"
#include "QtConnectDialog.h"
#include "QtNorvane.h"
#include "QtProcessWindow.h"

namespace NV::test {
namespace {

// Writes each row as "name|host|port". The host filter is a prefix, which keeps announcements from
// other running programs out of the comparison.
QStringList rows(const QtConnectDialog &dialog, const QString &host = {}) {
   QStringList found;
   const QAbstractItemModel *model = dialog.listModel();
   for (int row = 0; row < model->rowCount(); ++row) {
      const QString text = model->index(row, 0).data().toString() + "|" + model->index(row, 1).data().toString() +
                           "|" + model->index(row, 2).data().toString();
      if (host.isEmpty() || model->index(row, 1).data().toString().startsWith(host)) found << text;
   }
   return found;
}

TEST(ConnectDialogTest, ListsTheDocumentsAnnouncedWhileShown) {
   QtConnectDialog dialog(nullptr);
   QString warning;
   // Queued before show(), since the warning would otherwise wait for a user. It is withdrawn
   // after the short wait so that it cannot close a later message.
   closeMessage(&warning);
   dialog.show();
   QTest::qWait(50);
   stopPendingAnswers();
   if (!warning.isEmpty()) GTEST_SKIP() << "the announcement port is taken: " << warning.toStdString();

   QUdpSocket sender;
   const auto send = [&](const QByteArray &datagram) {
      sender.writeDatagram(datagram, QHostAddress::LocalHost, wire::announcementPort);
   };
   // Six datagrams leave two rows: the repeat from host a adds none, c has too few parts, d has
   // too many, and e has the mark in the wrong case.
   for (const char *datagram : {"QtVane|doc|test-host-a|50001", "QtVane|doc|test-host-b|50001",
                                "QtVane|doc|test-host-a|50001", "QtVane|doc|test-host-c", "QtVane|doc|test-host-d|1|2",
                                "qtvane|doc|test-host-e|50001"})
      send(datagram);
   EXPECT_TRUE(QTest::qWaitFor([&] { return rows(dialog, "test-host-").size() >= 2; }, 3000));
   // The wait above ends at the second row; this one gives the malformed datagrams sent later time
   // to show up if they were accepted.
   QTest::qWait(200);
   EXPECT_EQ(rows(dialog, "test-host-"), (QStringList{"doc|test-host-a|50001", "doc|test-host-b|50001"}));

   // Hidden, it reads nothing.
   dialog.hide();
   // Sent while hidden, so it must not turn up from a buffer when the dialog is shown again.
   send("QtVane|late|test-host-f|50002");
   QTest::qWait(200);
   dialog.show();
   QTest::qWait(200);
   EXPECT_FALSE(rows(dialog, "test-host-f").size());
   dialog.hide();
}

TEST(ConnectDialogTest, RowsExpireSixSecondsAfterTheirLastAnnouncement) {
   QtConnectDialog dialog(nullptr);
   dialog.updateModel("a", "h", "50000", 1000);
   dialog.updateModel("b", "h", "50001", 4000);
   // Refreshes the first row: its age now counts from 5000, and it keeps its place in the list.
   dialog.updateModel("a", "h", "50000", 5000);
   EXPECT_EQ(rows(dialog), (QStringList{"a|h|50000", "b|h|50001"}));
   // Row b is exactly 6000 ms old here and stays; one millisecond later it goes. Row a, last seen
   // at 5000, follows at 11001.
   dialog.expireRows(10000);
   EXPECT_EQ(rows(dialog), (QStringList{"a|h|50000", "b|h|50001"}));
   dialog.expireRows(10001);
   EXPECT_EQ(rows(dialog), (QStringList{"a|h|50000"}));
   dialog.expireRows(11001);
   EXPECT_TRUE(rows(dialog).isEmpty());
}

TEST(ConnectDialogTest, TheListHoldsABoundedNumberOfRows) {
   QtConnectDialog dialog(nullptr);
   // Offers ten documents more than the limit; the surplus is dropped and the listed rows stay.
   for (int n = 0; n < QtConnectDialog::rowLimit + 10; ++n) dialog.updateModel(QString::number(n), "h", "50000", 1000);
   ASSERT_EQ(dialog.listModel()->rowCount(), QtConnectDialog::rowLimit);
   // A listed document is still refreshed; a new one waits for room.
   dialog.updateModel("0", "h", "50000", 5000);
   // Rows last seen at 1000 are now 6001 ms old and expire, while row 0, refreshed at 5000, is
   // only 2001 ms old. That makes room for the new one.
   dialog.expireRows(7001);
   EXPECT_EQ(rows(dialog), QStringList{"0|h|50000"});
   dialog.updateModel("new", "h", "50000", 7001);
   EXPECT_EQ(rows(dialog), (QStringList{"0|h|50000", "new|h|50000"}));
}

TEST(ConnectDialogTest, TypedAddressesAreValidatedAndCancelForgetsThem) {
   QtConnectDialog dialog(nullptr);
   EXPECT_EQ(dialog.windowTitle(), "Remote document");
   // Tab 1 holds the typed address; accept() judges the tab that is current.
   dialog.tabWidget()->setCurrentIndex(1);
   const struct {
      const char *host, *port, *message;
   } refused[] = {{"h", "0", "-The port is invalid."},
                  {"h", "65536", "-The port is invalid."},
                  {"h", "abc", "-The port is invalid."},
                  {"", "0", "-The host is empty.\n-The port is invalid."}};
   for (const auto &c : refused) {
      dialog.hostField()->setText(c.host);
      dialog.portField()->setText(c.port);
      QString message;
      closeMessage(&message);
      dialog.accept();
      EXPECT_EQ(message, c.message);
      EXPECT_EQ(dialog.result(), QDialog::Rejected);
      // A refused form must not store anything, not even the valid host "h", so the starting
      // values remain.
      EXPECT_EQ(dialog.getHost(), "localhost");
      EXPECT_EQ(dialog.getPort(), 0);
   }
   dialog.hostField()->setText("remote");
   dialog.portField()->setText("1");
   dialog.accept();
   EXPECT_EQ(dialog.result(), QDialog::Accepted);
   EXPECT_EQ(dialog.getHost(), "remote");
   EXPECT_EQ(dialog.getPort(), 1);

   dialog.hostField()->setText("other");
   dialog.portField()->setText("60000");
   // Cancelling puts the fields back to the last accepted address, not to the starting one.
   dialog.reject();
   EXPECT_EQ(dialog.hostField()->text(), "remote");
   EXPECT_EQ(dialog.portField()->text(), "1");
}

TEST(ConnectDialogTest, ARowIsChosenBySelectionOrDoubleClick) {
   QtConnectDialog dialog(nullptr);
   QString message;
   // accept() without a selected row shows a message, so its answer has to be waiting already.
   closeMessage(&message);
   dialog.accept();
   EXPECT_EQ(message, "No address selected.");
   EXPECT_EQ(dialog.result(), QDialog::Rejected);

   dialog.updateModel("a", "host-a", "50000");
   dialog.updateModel("b", "host-b", "50001");
   const QModelIndex second = dialog.listModel()->index(1, 0);
   dialog.listView()->setCurrentIndex(second);
   // The signal is emitted by hand and accept() is not called here, so the double click alone must
   // accept the dialog.
   emit dialog.listView()->doubleClicked(second);
   EXPECT_EQ(dialog.result(), QDialog::Accepted);
   EXPECT_EQ(dialog.getHost(), "host-b");
   EXPECT_EQ(dialog.getPort(), 50001);
}

TEST(ConnectDialogTest, TheMainWindowOpensARemoteWindowOnTheChosenAddress) {
   // Whatever port the system hands out.
   QTcpServer server;
   // Port 0 lets the system pick a free port, which is read back with serverPort().
   ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
   QtNorvane main;
   onNext<QtConnectDialog>([&](QtConnectDialog *dialog) {
      dialog->tabWidget()->setCurrentIndex(1);
      dialog->hostField()->setText("127.0.0.1");
      dialog->portField()->setText(QString::number(server.serverPort()));
      dialog->accept();
   });
   QString ignored;
   closeMessage(&ignored);  // the announcement port may be taken
   main.connectDocumentClicked();
   // Drops the answer meant for the port warning if it was not needed.
   stopPendingAnswers();
   QtProcessWindow *window = main.findChild<QtProcessWindow *>();
   ASSERT_NE(window, nullptr);
   EXPECT_TRUE(window->isVisible());
   EXPECT_EQ(window->getProcessHost(), "127.0.0.1");
   EXPECT_EQ(window->getProcessPort(), server.serverPort());
   // The connection completes only while events are processed, so the text is waited for, up to
   // five seconds.
   EXPECT_TRUE(QTest::qWaitFor([&] { return window->outputView()->toPlainText().startsWith("Connected on"); }, 5000));
}

}  // namespace
}  // namespace NV::test
