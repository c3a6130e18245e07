#ifndef NV_QT_HELP_BROWSER_H
#define NV_QT_HELP_BROWSER_H

#include <QTextBrowser>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace NV {

// The help server's base address: the setting NORVANE_HELP_URL, empty when
// there is no help server.
QString helpBaseAddress();
// The page of a node type: the base address followed by the type's name,
// which forms the query; an invalid address when the base is empty.
QUrl helpPageUrl(const QString &base, const std::string &type);

// Shows the help page of a node type, fetched over HTTP. When there is no
// help server or the page cannot be fetched, it says so.
class QtHelpBrowser : public QTextBrowser {
   Q_OBJECT

 public:
   // Pages larger than this are not shown.
   static constexpr qint64 maxPageBytes = 4 * 1024 * 1024;

   explicit QtHelpBrowser(QWidget *parent = nullptr);
   ~QtHelpBrowser() override;
   void showPage(const QString &base, const std::string &type);
   // Whether a fetch is under way.
   bool isLoading() const { return reply != nullptr; }

 signals:
   void pageShown();

 private:
   void finished();
   void failed(const QString &why);

   QNetworkAccessManager *network;
   QNetworkReply *reply = nullptr;
   QUrl address;
};

}  // namespace NV

#endif
