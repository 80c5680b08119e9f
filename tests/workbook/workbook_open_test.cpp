// Opening a workbook: the format told by content, failures and their reasons, cell references.
#include "workbook.h"
#include "workbook_fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace fixtures::biff;

namespace {

// Writes a one-sheet package to the given path and reads the file back. An empty array comes back
// when the read fails, and the later open of that copy then fails the test rather than passing
// silently.
QByteArray xlsxBytes(const QString &path)
{
    EXPECT_TRUE(fixtures::writeZip(path, fixtures::package(fixtures::sheetXml(
                                             "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>zip</t></is></c>"
                                             "<c r=\"B2\"><v>1</v></c></row>"))));
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the .xls in memory. BIFF rows and columns count from 0, so labelSst(1, 0, ...) is A2 and
// number(1, 1, ...) is B2, which cell(2, 1) and cell(2, 2) read back. XF 15 is the last of the
// sixteen default XFs.
QByteArray xlsBytes()
{
    return xls(workbook(defaultXfs() + sst({QStringLiteral("ole")}),
                        {{0, QStringLiteral("S"), labelSst(1, 0, 15, 0) + number(1, 1, 15, 2)}}));
}

} // namespace

// The same two byte sets are copied under names whose extension matches, mismatches, is missing,
// is upper case or sits beside non-ASCII characters. Every copy must open and give the same cells,
// so only the content can decide between zip and compound file.
TEST(WorkbookOpen, FormatIsToldByContentNotName)
{
    QTemporaryDir dir;
    // The zip bytes are made once through a source file and then copied under each case name.
    const QByteArray zip = xlsxBytes(dir.filePath(QStringLiteral("source.xlsx")));
    const QByteArray ole = xlsBytes();
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *a2;
        const char *b2;
    } cases[] = {
        {"right.xlsx", zip, "zip", "1"},
        {"wrong.xls", zip, "zip", "1"},
        {"none", zip, "zip", "1"},
        {"right.xls", ole, "ole", "2"},
        {"wrong.xlsx", ole, "ole", "2"},
        {"题库.XLS", ole, "ole", "2"},
        {"题库 样例.xlsx", zip, "zip", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The names are UTF-8 literals because some hold Chinese characters.
        const QString p = dir.filePath(QString::fromUtf8(c.name));
        ASSERT_TRUE(fixtures::writeFile(p, c.bytes));
        Workbook w;
        ASSERT_TRUE(w.open(p));
        EXPECT_TRUE(w.isOpen());
        EXPECT_EQ(w.error(), WorkbookError::None);
        EXPECT_EQ(w.errorText(), QString());
        EXPECT_EQ(w.cell(2, 1), QString::fromUtf8(c.a2));
        EXPECT_EQ(w.cell(2, 2), QString::fromUtf8(c.b2));
        EXPECT_EQ(w.lastRow(), 2);
        // After close, cell() gives empty text and lastRow() gives 0, the same as a Workbook that
        // was never opened.
        w.close();
        EXPECT_FALSE(w.isOpen());
        EXPECT_EQ(w.cell(2, 1), QString());
        EXPECT_EQ(w.lastRow(), 0);
    }
}

TEST(WorkbookOpen, FailuresAndTheirReasons)
{
    QTemporaryDir dir;
    const QString locked = dir.filePath(QStringLiteral("locked.xls"));
    ASSERT_TRUE(fixtures::writeFile(locked, xlsBytes()));
    // Clearing every permission takes reading away from the owner too, so the open should fail as
    // unreadable.
    QFile::setPermissions(locked, QFileDevice::Permissions());
#ifdef Q_OS_WIN
    const bool canReadAnyway = true; // Windows has no permission that takes reading away
#else
    const bool canReadAnyway = ::geteuid() == 0; // the superuser reads whatever the permissions
    // Only regular files are opened: a FIFO without a writer would hold the open for good.
    const QString fifo = dir.filePath(QStringLiteral("fifo.xlsx"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
#endif

    struct Case {
        QString path;
        WorkbookError error;
        const char16_t *reason;
    };
    // An empty path counts as missing. A directory exists but cannot be read as a workbook.
    QList<Case> cases = {
        {dir.filePath(QStringLiteral("missing.xlsx")), WorkbookError::NotFound, u"文件不存在"},
        {QString(), WorkbookError::NotFound, u"文件不存在"},
        {dir.path(), WorkbookError::Unreadable, u"文件无法读取"},
        {locked, WorkbookError::Unreadable, u"文件无法读取"},
    };
#ifndef Q_OS_WIN
    // /dev/null is a character device, not a regular file, so it is refused as unreadable even
    // though it opens without blocking.
    cases += {{fifo, WorkbookError::Unreadable, u"文件无法读取"},
              {QStringLiteral("/dev/null"), WorkbookError::Unreadable, u"文件无法读取"}};
#endif
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Where permissions cannot stop the read, the locked file would open, so its case is
        // skipped.
        if (c.path == locked && canReadAnyway)
            continue;
        Workbook w;
        EXPECT_FALSE(w.open(c.path));
        EXPECT_FALSE(w.isOpen());
        EXPECT_EQ(w.error(), c.error);
        EXPECT_EQ(w.errorText(), QString::fromUtf16(c.reason));
    }

    // A failed open forgets the workbook opened before it.
    const QString good = dir.filePath(QStringLiteral("good.xls"));
    const QString bad = dir.filePath(QStringLiteral("bad.xls"));
    ASSERT_TRUE(fixtures::writeFile(good, xlsBytes()));
    // Plain text is neither a zip nor a compound file, so it gets the damaged-or-not-a-workbook
    // reason.
    ASSERT_TRUE(fixtures::writeFile(bad, "not a workbook"));
    Workbook w;
    ASSERT_TRUE(w.open(good));
    EXPECT_FALSE(w.open(bad));
    EXPECT_EQ(w.errorText(), QStringLiteral("文件已损坏或不是Excel工作簿"));
    // The cells of good.xls are gone after the failed open.
    EXPECT_EQ(w.cell(2, 1), QString());
    // A later successful open clears the error text left by the failure.
    EXPECT_TRUE(w.open(good));
    EXPECT_EQ(w.errorText(), QString());
}

TEST(WorkbookOpen, CellReferences)
{
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("refs.xls"));
    // Sheet cells: 甲 (string 0) in A2 and C3, 乙 (string 1) in B3. C3 holds a record, yet the c3
    // case below expects empty text.
    ASSERT_TRUE(fixtures::writeFile(p, xls(workbook(defaultXfs() + sst({QStringLiteral("甲"), QStringLiteral("乙")}),
                                                    {{0, QStringLiteral("S"), labelSst(1, 0, 15, 0) + labelSst(2, 1, 15, 1)
                                                                                  + labelSst(2, 2, 15, 0)}}))));
    Workbook w;
    ASSERT_TRUE(w.open(p));
    struct Case {
        const char16_t *reference;
        const char16_t *text;
    } cases[] = {
        {u"a2", u"甲"},  {u"A2", u"甲"},  {u"$A$2", u"甲"}, {u"b3", u"乙"}, {u"B3", u"乙"}, {u"b2", u""},
        {u"c3", u""},    {u"a0", u""},    {u"a", u""},      {u"2", u""},   {u"", u""},     {u"a2x", u""},
        {u" a2", u""},   {u"a-2", u""},   {u"aaaa2", u""},  {u"a99999999", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.reference).toStdString());
        // A reference gives text only as letters then a row number, with any case and with $
        // markers. A missing part, trailing or leading characters, a sign, four letters or a row
        // out of range all give empty text.
        EXPECT_EQ(w.cellText(QString::fromUtf16(c.reference)), QString::fromUtf16(c.text));
    }
    EXPECT_EQ(w.cell(2, 1), QStringLiteral("甲"));
    // A row or column of 0, a negative one, or a very large row gives empty text rather than
    // failing.
    EXPECT_EQ(w.cell(0, 1), QString());
    EXPECT_EQ(w.cell(2, 0), QString());
    EXPECT_EQ(w.cell(-1, -1), QString());
    EXPECT_EQ(w.cell(1 << 30, 1), QString());
}
