/*
 * Checks the announcer's datagram bytes, its timing and its silence when switched off, listening
 * for real datagrams in the last two cases. The document names differ, so each test can pick out
 * its own.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostInfo>

#include "QtVaneIpBroadcaster.h"
#include "harness.h"

using NV::QtVaneIpBroadcaster;
using NV::test::listenForAnnouncements;


TEST(AnnouncerTest, DatagramForm) {
   EXPECT_EQ(QtVaneIpBroadcaster::datagram("untitled", "h", 5000), QByteArray("QtVane|untitled|h|5000"));
   // The é, two bytes in the UTF-8 source string, becomes the single Latin-1 byte E9.
   EXPECT_EQ(QtVaneIpBroadcaster::datagram("caf\u00e9", "h", 1), QByteArray("QtVane|caf\xe9|h|1"));
}

TEST(AnnouncerTest, AnnouncesToTheConfiguredAddressEveryPeriod) {
   ASSERT_EQ(qgetenv("NORVANE_ANNOUNCE_ADDRESS"), "127.0.0.1");
   QtVaneIpBroadcaster announcer(nullptr, "announcer-test-doc", 4321);
   ASSERT_TRUE(announcer.isEnabled());
   EXPECT_EQ(announcer.getDestination(), QHostAddress(QHostAddress::LocalHost));
   QElapsedTimer clock;
   clock.start();
   QList<QByteArray> got = listenForAnnouncements("announcer-test-doc", 15000, 2);
   ASSERT_EQ(got.size(), 2);
   // Two datagrams are due at about 3000 and 6000 ms; with 500 ms of tolerance, the second may
   // come no earlier than 5500.
   EXPECT_GE(clock.elapsed(), 2 * QtVaneIpBroadcaster::periodMs - 500);
   EXPECT_EQ(got[0], "QtVane|announcer-test-doc|" + QHostInfo::localHostName().toLatin1() + "|4321");
}

TEST(AnnouncerTest, OffSendsNothing) {
   qputenv("NORVANE_ANNOUNCE_ADDRESS", "off");
   QtVaneIpBroadcaster announcer(nullptr, "announcer-off-doc", 4321);
   // The constructor has already read "off"; restoring the address keeps later tests in this
   // process unaffected.
   qputenv("NORVANE_ANNOUNCE_ADDRESS", "127.0.0.1");
   EXPECT_FALSE(announcer.isEnabled());
   EXPECT_TRUE(listenForAnnouncements("announcer-off-doc", QtVaneIpBroadcaster::periodMs + 700, 1).isEmpty());
}
