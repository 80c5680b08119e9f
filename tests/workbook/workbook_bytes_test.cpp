// The low-level helpers the workbook reader shares.
#include "bytes.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

TEST(WorkbookBytes, Utf8OfEveryLengthAgreesWithQt)
{
    // Both sides of every length boundary, and the last code point there is.
    for (const char32_t cp : {0x00u, 0x41u, 0x7Fu, 0x80u, 0xE9u, 0x7FFu, 0x800u, 0x4E2Du, 0xFFFDu, 0xFFFFu, 0x10000u,
                              0x1F600u, 0x10FFFFu}) {
        char buffer[4];
        const char *end = wb::putUtf8(buffer, cp);
        EXPECT_EQ(QByteArray(buffer, end - buffer), QString::fromUcs4(&cp, 1).toUtf8()) << std::hex << std::uint32_t(cp);
    }
}
