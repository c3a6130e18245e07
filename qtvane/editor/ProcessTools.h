#ifndef NV_PROCESS_TOOLS_H
#define NV_PROCESS_TOOLS_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

#include "NorvaneWire.h"

class QProcess;

namespace NV {

// The runner's probe port from one line of its standard error ("NorvaneTCPServer
// starting on port : N"); none for any other line or a port outside 1..65535.
std::optional<int> runnerPortFromLine(const QByteArray &line);

// The runner a process window starts: the one in programFolder (the
// editor's own), else "qtvane" found on the PATH.
QString runnerProgram(const QString &programFolder);

// One announcement of a running document: "QtVane|name|host|port".
struct Announcement {
   QString name;
   QString host;
   QString port;
};
std::optional<Announcement> parseAnnouncement(const QByteArray &datagram);

// The typed host and port of the connect dialog: the error text, empty when
// both are good (the port is then stored in port).
QString connectFormError(const QString &host, const QString &portText, int &port);

// A row of the connect dialog is gone once its document has not been
// announced for this long; both times come from a monotonic clock.
constexpr qint64 announcementLifetimeMs = 6000;
inline bool announcementExpired(qint64 lastMs, qint64 nowMs) { return nowMs - lastMs > announcementLifetimeMs; }

// The reply to "which": a 4-byte length in this computer's byte order, then
// the document text. Refuses a negative length or one above the bound before
// anything is allocated.
class DocumentDownload {
 public:
   enum State { Waiting, Done, BadLength };
   static constexpr qint32 maxLength = wire::maxDocumentBytes;

   // Takes more bytes; bytes beyond the document are ignored.
   State feed(const QByteArray &bytes);
   // How many more bytes the reply has (the length's first), 0 once over.
   qint64 wanted() const;
   State state() const { return current; }
   qint32 length() const { return expected; }
   const QByteArray &text() const { return body; }

 private:
   State current = Waiting;
   QByteArray header;
   qint32 expected = -1;
   QByteArray body;
};

// Ends a child that outlives its window without blocking: asks it to
// terminate, kills it when it has not finished after waitMs, and deletes it
// (and itself) once it has finished.
class ChildReaper : public QObject {
   Q_OBJECT

 public:
   ChildReaper(QProcess *process, int waitMs);

 private:
   QProcess *process;
};

}  // namespace NV

#endif
