/*
 * Holds the parts of talking to runners and running documents that need no window: reading port
 * lines and announcements, checking typed addresses, collecting a document reply and ending a
 * child process. The parsers answer nothing for malformed input, so callers need no error text
 * from them.
 */
#include "ProcessTools.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <cstring>

#include "NorvaneWire.h"

namespace NV {

std::optional<int> runnerPortFromLine(const QByteArray &line) {
   static const QByteArray prefix = wire::runnerPortLine;
   const int at = line.indexOf(prefix);
   if (at < 0) return std::nullopt;
   const QByteArray digits = line.mid(at + prefix.size()).trimmed();
   bool ok = false;
   const int port = digits.toInt(&ok);
   if (!ok || port < 1 || port > 65535) return std::nullopt;
   return port;
}

QString runnerProgram(const QString &programFolder) {
   const QFileInfo beside(programFolder + "/qtvane");
   if (beside.isFile() && beside.isExecutable()) return beside.filePath();
   return QStringLiteral("qtvane");
}

std::optional<Announcement> parseAnnouncement(const QByteArray &datagram) {
   // Anything from the first zero byte on is padding to this parser and is cut off.
   const int zero = datagram.indexOf('\0');
   const QString text = QString::fromLatin1(zero < 0 ? datagram : datagram.left(zero));
   const QStringList parts = text.split(wire::announcementSeparator, Qt::KeepEmptyParts);
   if (parts.size() != 4 || parts[0] != wire::announcementTag) return std::nullopt;
   return Announcement{parts[1], parts[2], parts[3]};
}

QString connectFormError(const QString &host, const QString &portText, int &port) {
   // toInt gives 0 for text that is no number, which the range check then refuses.
   const int typed = portText.toInt();
   QString error;
   if (host.isEmpty()) error += QCoreApplication::translate("QtConnectDialog", "-The host is empty.\n");
   if (typed < 1 || typed > 65535) error += QCoreApplication::translate("QtConnectDialog", "-The port is invalid.");
   if (error.isEmpty()) port = typed;
   return error;
}

DocumentDownload::State DocumentDownload::feed(const QByteArray &bytes) {
   if (current != Waiting) return current;
   qsizetype used = 0;
   if (expected < 0) {
      // The length may arrive in pieces: after 3 header bytes, only 1 is taken from the next chunk
      // and the rest goes to the body.
      used = std::min<qsizetype>(4 - header.size(), bytes.size());
      header += bytes.left(used);
      if (header.size() < 4) return current;
      std::memcpy(&expected, header.constData(), 4);
      if (expected < 0 || expected > maxLength) return current = BadLength;
      body.reserve(expected);
   }
   body += bytes.mid(used, expected - body.size());
   // A length of 0 is complete at once, with an empty body.
   if (body.size() == expected) current = Done;
   return current;
}

qint64 DocumentDownload::wanted() const {
   if (current != Waiting) return 0;
   return expected < 0 ? 4 - header.size() : expected - body.size();
}

ChildReaper::ChildReaper(QProcess *child, int waitMs) : QObject(QCoreApplication::instance()), process(child) {
   // The old receivers are cut off and the parent changed first, so the process neither signals
   // its former owner nor is deleted with it.
   process->disconnect();
   process->setParent(this);
   connect(process, &QProcess::finished, this, &QObject::deleteLater);
   // Having this object as context cancels the kill once the reaper is deleted.
   QTimer::singleShot(waitMs, this, [this] { process->kill(); });
   process->terminate();
}

}  // namespace NV
