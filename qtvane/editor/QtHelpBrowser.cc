/*
 * Fetches a help page asynchronously and shows it, or a message in its place. showPage starts the
 * request and finished handles its end, passing errors to failed. The request under way is held in
 * reply, and pageShown is emitted for messages as well as pages.
 */
#include "QtHelpBrowser.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace NV {

QString helpBaseAddress() { return qEnvironmentVariable("NORVANE_HELP_URL").trimmed(); }

QUrl helpPageUrl(const QString &base, const std::string &type) {
   if (base.isEmpty()) return {};
   // Encoding keeps characters of the type name from being read as URL syntax: "A&B" becomes
   // "A%26B". StrictMode makes a malformed base give an invalid URL, which showPage refuses.
   return QUrl(base + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(type))), QUrl::StrictMode);
}

QtHelpBrowser::QtHelpBrowser(QWidget *parent) : QTextBrowser(parent), network(new QNetworkAccessManager(this)) {
   // Links of a page open in the desktop's browser, not in this tab.
   setOpenExternalLinks(true);
}

// A fetch under way must not finish into a half-destroyed browser.
QtHelpBrowser::~QtHelpBrowser() {
   if (reply) disconnect(reply, nullptr, this, nullptr);
}

void QtHelpBrowser::showPage(const QString &base, const std::string &type) {
   // Aborting emits finished, so the old request is reported under its own address before address
   // changes.
   if (reply) reply->abort();
   address = helpPageUrl(base, type);
   if (base.isEmpty()) {
      setPlainText(tr("No help server is configured: set NORVANE_HELP_URL to the address of the help pages."));
      emit pageShown();
      return;
   }
   const QString scheme = address.scheme();
   if (!address.isValid() || (scheme != "http" && scheme != "https")) {
      failed(tr("the help server's address is not an HTTP address"));
      return;
   }
   setPlainText(tr("Loading %1 ...").arg(address.toString()));
   QNetworkRequest request(address);
   request.setTransferTimeout(10000);
   reply = network->get(request);
   connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
      // total is -1 when the server gives no length, so the bytes received are checked too. The
      // property is set before abort because finished reads it.
      if (received > maxPageBytes || total > maxPageBytes) {
         reply->setProperty("tooLarge", true);
         reply->abort();
      }
   });
   connect(reply, &QNetworkReply::finished, this, &QtHelpBrowser::finished);
}

void QtHelpBrowser::finished() {
   // Cleared first, so isLoading is false for receivers of pageShown. deleteLater is needed
   // because the reply is still emitting its signal.
   QNetworkReply *done = std::exchange(reply, nullptr);
   done->deleteLater();
   if (done->property("tooLarge").toBool()) {
      failed(tr("the page is larger than %1 bytes").arg(maxPageBytes));
   } else if (done->error() != QNetworkReply::NoError) {
      failed(done->errorString());
   } else {
      const QString page = QString::fromUtf8(done->readAll());
      if (done->header(QNetworkRequest::ContentTypeHeader).toString().startsWith("text/plain"))
         setPlainText(page);
      else
         setHtml(page);
      emit pageShown();
   }
}

void QtHelpBrowser::failed(const QString &why) {
   setPlainText(tr("The help page %1 could not be loaded: %2.").arg(address.toString(), why));
   emit pageShown();
}

}  // namespace NV
