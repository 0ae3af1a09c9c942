#include "tasks/PluginFileChecksums.h"

#include "common/HVException.h"
#include "platform/files/FileQueries.h"
#include "platform/system/SystemFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Read ahead or read when asked, a plugin file gives what PluginFileCRC32 gives: its
// CRC-32, false when it is missing, the open error when it cannot be read.
TEST(PluginFileChecksumsTest, ReadAheadGivesWhatReadingNowGives)
{
    TempFolder folder;
    const QString a = folder.File(QStringLiteral("a.so"));
    const QString b = folder.File(QStringLiteral("b.so"));
    const QString locked = folder.File(QStringLiteral("locked.so"));
    const QString missing = folder.File(QStringLiteral("missing.so"));
    const QString notAhead = folder.File(QStringLiteral("later.so"));
    WriteBytes(a, "123456789");
    WriteBytes(b, QByteArray(300000, 'b'));
    WriteBytes(locked, "x");
    WriteBytes(notAhead, "later");
    // Held exclusively, the file cannot be opened for reading: a sharing violation.
    SystemFile holder;
    ASSERT_TRUE(holder.Open(locked, SystemFile::Mode::ReadWrite));

    enum class Ahead { No, Yes, YesButDropped };
    for (const Ahead ahead : {Ahead::No, Ahead::Yes, Ahead::YesButDropped}) {
        PluginFileChecksums checksums;
        if (ahead != Ahead::No)
            checksums.ReadAhead({a, b, b, locked, missing});
        if (ahead == Ahead::YesButDropped)
            checksums.KeepOnly({b});
        quint32 crc = 0;
        EXPECT_TRUE(checksums.Checksum(a, crc));
        EXPECT_EQ(crc, 0xCBF43926u);
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_TRUE(checksums.Checksum(b, crc));
            EXPECT_EQ(crc, FileCRC32(b));
        }
        EXPECT_TRUE(checksums.Checksum(notAhead, crc));
        EXPECT_EQ(crc, FileCRC32(notAhead));
        EXPECT_FALSE(checksums.Checksum(missing, crc));
        try {
            checksums.Checksum(locked, crc);
            ADD_FAILURE() << "a file that cannot be opened raises";
        } catch (const HVException &e) {
            EXPECT_EQ(e.WideMessage(), QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(locked));
        }
    }
}

} // namespace
