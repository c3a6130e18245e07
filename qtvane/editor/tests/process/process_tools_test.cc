/*
 * Checks the process helpers that need no window: reading the runner's port, locating the runner,
 * parsing announcements, checking a typed address, ageing rows and collecting a downloaded
 * document. Tables place boundary and malformed values beside good ones. DocumentDownload is the
 * helper with state: it reads a four-byte length, then that many bytes of text, and after reaching
 * Done or BadLength it stays there whatever else is fed.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <limits>
#include <cstring>

#include "ProcessTools.h"
#include "wire.h"

namespace NV {
namespace {

using test::lengthBytes;

TEST(ProcessToolsTest, TheProbePortComesOnlyFromTheServersStartLine) {
   // The number must fill the rest of the line, apart from a trailing carriage return, and lie
   // between 1 and 65535. "12ab" therefore gives no port, not 12.
   const struct {
      const char *line;
      std::optional<int> port;
   } cases[] = {{"NorvaneTCPServer starting on port : 50123", 50123},
                {"NorvaneTCPServer starting on port : 50123\r", 50123},
                {"NorvaneTCPServer starting on port : 1", 1},
                {"NorvaneTCPServer starting on port : 0", std::nullopt},
                {"NorvaneTCPServer starting on port : 65536", std::nullopt},
                {"NorvaneTCPServer starting on port : -5", std::nullopt},
                {"NorvaneTCPServer starting on port : 12ab", std::nullopt},
                {"NorvaneTCPServer starting on port : ", std::nullopt},
                {"connect ok 1", std::nullopt},
                {"", std::nullopt}};
   for (const auto &c : cases) EXPECT_EQ(runnerPortFromLine(c.line), c.port) << c.line;
}

TEST(ProcessToolsTest, TheRunnerBesideTheProgramComesBeforeThePath) {
   QTemporaryDir folder;
   // Without a usable file in the folder the bare name is returned, which leaves the lookup to the
   // path.
   EXPECT_EQ(runnerProgram(folder.path()), "qtvane");
   QFile runner(folder.filePath("qtvane"));
   ASSERT_TRUE(runner.open(QIODevice::WriteOnly));
   runner.close();
   EXPECT_EQ(runnerProgram(folder.path()), "qtvane");  // not executable
   // Execute permission is what makes the file count; only then does its full path win.
   runner.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
   EXPECT_EQ(runnerProgram(folder.path()), folder.filePath("qtvane"));
}

TEST(ProcessToolsTest, AnnouncementsNeedFourPartsAndTheExactMark) {
   const struct {
      QByteArray datagram;
      bool accepted;
      const char *name, *host, *port;
   } cases[] = {{"QtVane|untitled|h|5000", true, "untitled", "h", "5000"},
                {QByteArray("QtVane|doc|h|50000\0junk", 23), true, "doc", "h", "50000"},
                {"QtVane|||", true, "", "", ""},
                {"QtVane|a|b", false, "", "", ""},
                {"QtVane|a|b|c|d", false, "", "", ""},
                {"qtvane|a|b|c", false, "", "", ""},
                {"", false, "", "", ""}};
   for (const auto &c : cases) {
      const std::optional<Announcement> announced = parseAnnouncement(c.datagram);
      ASSERT_EQ(announced.has_value(), c.accepted) << c.datagram.constData();
      if (!announced) continue;
      EXPECT_EQ(announced->name, c.name);
      EXPECT_EQ(announced->host, c.host);
      EXPECT_EQ(announced->port, c.port);
   }
}

TEST(ProcessToolsTest, TypedHostAndPortAreChecked) {
   // The port is stored only when the whole form passes: a good port with an empty host leaves 0.
   // Both errors are reported together, the host's first.
   const struct {
      const char *host, *port;
      const char *error;
      int stored;
   } cases[] = {{"localhost", "1", "", 1},
                {"localhost", "40000", "", 40000},
                {"10.0.0.1", "65535", "", 65535},
                {"localhost", "0", "-The port is invalid.", 0},
                {"localhost", "65536", "-The port is invalid.", 0},
                {"localhost", "abc", "-The port is invalid.", 0},
                {"", "50000", "-The host is empty.\n", 0},
                {"", "0", "-The host is empty.\n-The port is invalid.", 0}};
   for (const auto &c : cases) {
      int port = 0;
      EXPECT_EQ(connectFormError(c.host, c.port, port), c.error) << c.host << " " << c.port;
      EXPECT_EQ(port, c.stored);
   }
}

TEST(ProcessToolsTest, RowsAgeOnElapsedTimeOnly) {
   EXPECT_FALSE(announcementExpired(1000, 1000));
   // An age of exactly 6000 ms still counts as fresh; 6001 does not.
   EXPECT_FALSE(announcementExpired(1000, 7000));
   EXPECT_TRUE(announcementExpired(1000, 7001));
   // Nothing wraps: a day later is just older.
   EXPECT_TRUE(announcementExpired(0, 86400000LL + 1));
}

TEST(ProcessToolsTest, TheDocumentArrivesInAnyChunks) {
   DocumentDownload download;
   const QByteArray all = lengthBytes(5) + "hello" + "beyond";
   EXPECT_EQ(download.wanted(), 4);
   // The first eight bytes are the four of the length and "hell", so the download is still
   // waiting, with one byte wanted.
   for (char byte : all.left(8)) EXPECT_EQ(download.feed(QByteArray(1, byte)), DocumentDownload::Waiting);
   EXPECT_EQ(download.wanted(), 1);
   // This chunk is "obeyond": the "o" completes the text and the rest is ignored.
   EXPECT_EQ(download.feed(all.mid(8)), DocumentDownload::Done);
   EXPECT_EQ(download.wanted(), 0);
   EXPECT_EQ(download.text(), "hello");
   EXPECT_EQ(download.feed("more"), DocumentDownload::Done);
   EXPECT_EQ(download.text(), "hello");

   DocumentDownload empty;
   // A length of zero is complete with the length alone.
   EXPECT_EQ(empty.feed(lengthBytes(0)), DocumentDownload::Done);
   EXPECT_TRUE(empty.text().isEmpty());
}

TEST(ProcessToolsTest, ABadLengthIsRefusedBeforeAnythingIsKept) {
   // Negative lengths are refused as well as those above the maximum, starting one past it.
   for (qint32 length : {-1, std::numeric_limits<qint32>::min(), DocumentDownload::maxLength + 1,
                         std::numeric_limits<qint32>::max()}) {
      DocumentDownload download;
      // Text arriving in the same chunk as the bad length is not kept, but the length stays
      // readable afterwards.
      EXPECT_EQ(download.feed(lengthBytes(length) + "text"), DocumentDownload::BadLength) << length;
      EXPECT_EQ(download.length(), length);
      EXPECT_TRUE(download.text().isEmpty());
      // The refusal is final; a further chunk is not taken as a fresh length.
      EXPECT_EQ(download.feed("more"), DocumentDownload::BadLength);
   }
}

}  // namespace
}  // namespace NV
