// Reading a workbook into preview rows and the count message, on workbooks from a real writer.
#include "previewreading.h"
#include "workbook.h"
#include "workbook_fixtures.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::array<std::u16string, 2>>;

// Stores what readPreview writes, as plain UTF-16 pairs for columns A and B. It asserts that each
// written row was inserted first, so readPreview must call insertRow before setCellText for that
// row.
class Collector : public PreviewTarget
{
public:
    int insertRow() override
    {
        rows.push_back({});
        // The returned index is the preview row that later setCellText calls name.
        return int(rows.size() - 1);
    }
    void setCellText(int row, int column, QString text) override
    {
        ASSERT_GE(row, 0);
        ASSERT_LT(row, int(rows.size()));
        // Explanations are kept apart, keyed by preview row, so rows without one stay absent from
        // the map.
        if (column == previewcolumn::explanation) {
            explanations[row] = text.toStdU16String();
            return;
        }
        // Any column other than A, B or the explanation column fails the test.
        ASSERT_TRUE(column == 0 || column == 1);
        rows[std::size_t(row)][std::size_t(column)] = text.toStdU16String();
    }
    Rows rows;
    std::map<int, std::u16string> explanations; // by preview row
};

// Sheet rows from row 1 on; each row lists columns A, B, C... (an invalid QVariant leaves a cell
// empty, a number is written as a number). A second sheet holds a question of its own.
QString writeWorkbook(const QString &path, const QList<QVariantList> &rows)
{
    // libxlsxwriter counts rows from 0, so rows[0] becomes sheet row 1, the heading row.
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    // The second sheet's question never appears in any expected preview, which shows that only the
    // first sheet is read.
    lxw_worksheet *second = workbook_add_worksheet(book, nullptr);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant &v = rows[r][c];
            // Strings are told apart by type. Any other valid variant, such as the int 12, is
            // written as a number and should come back as the text "12".
            if (v.typeId() == QMetaType::QString)
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
            else if (v.isValid())
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
        }
    }
    worksheet_write_string(second, 1, 0, "第二个工作表的题目", nullptr);
    worksheet_write_string(second, 1, 1, "A", nullptr);
    // workbook_close writes the file. The path is returned so the call can sit inside open().
    workbook_close(book);
    return path;
}

QVariant s(const char16_t *text) { return QString::fromUtf16(text); }

} // namespace

// blankRow is the first sheet row from row 2 on whose A and B are empty or hold only spaces.
// questionCount is half the rows read before it, whether or not they made a preview row. For
// example, "B alone" reads rows 2 to 5, which is 4 rows and 2 questions, although only 2 preview
// rows exist. "five rows" reads 5 rows, giving 2.5. A row with B but no stem writes B into the
// last preview row, or is dropped if there is none yet.
TEST(WorkbookPreview, ReadingCases)
{
    const QVariant none;
    const QVariantList heading{s(u"题目"), s(u"答案"), s(u"备注")};
    struct Case {
        const char *name;
        QList<QVariantList> rows;
        Rows preview;
        int blankRow;
        const char16_t *message;
        std::map<int, std::u16string> explanations{};
    } cases[] = {
        {"row 2 blank", {heading, {}, {s(u"题"), s(u"A")}}, {}, 2, u"Excel 打开成功！含0道题"},
        {"three questions",
         {heading,
          {s(u"一"), s(u"A")},
          {s(u"A.1 B.2")},
          {s(u"二"), s(u"B")},
          {s(u"A.3 B.4")},
          {s(u"三"), s(u"AB")},
          {s(u"A.5 B.6")}},
         {{u"一", u"A"}, {u"A.1 B.2", u""}, {u"二", u"B"}, {u"A.3 B.4", u""}, {u"三", u"AB"}, {u"A.5 B.6", u""}},
         8,
         u"Excel 打开成功！含3道题"},
        {"five rows",
         {heading, {s(u"1")}, {s(u"2")}, {s(u"3")}, {s(u"4")}, {s(u"5")}},
         {{u"1", u""}, {u"2", u""}, {u"3", u""}, {u"4", u""}, {u"5", u""}},
         7,
         u"Excel 打开成功！含2.5道题"},
        {"spaces only end the bank",
         {heading, {s(u"一"), s(u"A")}, {s(u"选项")}, {s(u"   "), s(u"　 　")}, {s(u"二"), s(u"B")}, {s(u"选项")}},
         {{u"一", u"A"}, {u"选项", u""}},
         4,
         u"Excel 打开成功！含1道题"},
        {"tabs and line breaks are not spaces",
         {heading, {s(u"\t"), s(u"\n")}},
         {{u"\t", u"\n"}},
         3,
         u"Excel 打开成功！含0.5道题"},
        {"B alone writes into the last preview row",
         {heading, {none, s(u"X")}, {s(u"甲"), s(u"A")}, {none, s(u"C")}, {s(u"A.1 B.2")}},
         {{u"甲", u"C"}, {u"A.1 B.2", u""}},
         6,
         u"Excel 打开成功！含2道题"},
        {"spaces kept, numbers as text, column C never read",
         {heading, {s(u"  题目带空格  "), 12, s(u"C列")}, {2.5, none, s(u"C列")}},
         {{u"  题目带空格  ", u"12"}, {u"2.5", u""}},
         4,
         u"Excel 打开成功！含1道题"},
        {"D read beside the stem when D1 says 解析",
         {{s(u"题目"), s(u"答案"), s(u"错误次数"), s(u" 解析 ")},
          {s(u"一"), s(u"A"), 3, s(u"因为一。")},
          {s(u"A.1 B.2")},
          {s(u"二"), s(u"B"), 1},
          {s(u"A.3 B.4")},
          {none, s(u"C"), none, s(u"无题干的行不读")}},
         {{u"一", u"A"}, {u"A.1 B.2", u""}, {u"二", u"B"}, {u"A.3 B.4", u"C"}},
         7,
         u"Excel 打开成功！含2.5道题",
         {{0, u"因为一。"}}},
        {"D never read under another title",
         {{s(u"题目"), s(u"答案"), s(u"错误次数"), s(u"备注")}, {s(u"一"), s(u"A"), 3, s(u"备注文字")}, {s(u"A.1 B.2")}},
         {{u"一", u"A"}, {u"A.1 B.2", u""}},
         4,
         u"Excel 打开成功！含1道题"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Workbook workbook;
        ASSERT_TRUE(workbook.open(writeWorkbook(dir.filePath(QStringLiteral("bank.xlsx")), c.rows)));
        Collector target;
        QList<int> rowsReadWhenCalled;
        const PreviewReading reading =
            readPreview(workbook, target, [&](int rowsRead) { rowsReadWhenCalled.append(rowsRead); });
        EXPECT_EQ(target.rows, c.preview);
        EXPECT_EQ(target.explanations, c.explanations);
        EXPECT_EQ(reading.blankRow, c.blankRow);
        EXPECT_EQ(countMessage(reading.questionCount), QString::fromUtf16(c.message));
        ASSERT_GE(rowsReadWhenCalled.size(), 1);
        // The progress callback must be called with 0 before any row is read.
        EXPECT_EQ(rowsReadWhenCalled.first(), 0) << "events come through before the first row";
    }
}

TEST(WorkbookPreview, UnreadableWorkbookReadsAsEmpty)
{
    QTemporaryDir dir;
    Workbook workbook;
    EXPECT_FALSE(workbook.open(dir.filePath(QStringLiteral("missing.xlsx"))));
    Collector target;
    const PreviewReading reading = readPreview(workbook, target);
    EXPECT_TRUE(target.rows.empty());
    EXPECT_EQ(reading.blankRow, 2);
    EXPECT_EQ(countMessage(reading.questionCount), QStringLiteral("Excel 打开成功！含0道题"));
}

namespace {

// Keeps the texts as given, as the import window's list does.
class SharingCollector : public PreviewTarget
{
public:
    int insertRow() override
    {
        rows.push_back({});
        return int(rows.size() - 1);
    }
    void setCellText(int row, int column, QString text) override
    {
        rows[std::size_t(row)][std::size_t(column)] = text;
    }
    std::vector<std::array<QString, 2>> rows;
};

} // namespace

TEST(WorkbookPreview, OneTextRepeatedInEveryCellIsSharedAndTheReadingBounded)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        bool written;
    } cases[] = {
        {"repeated.xlsx", fixtures::writeZip(dir.filePath(QStringLiteral("repeated.xlsx")), fixtures::amplifyingXlsx())},
        {"repeated.xls", fixtures::writeFile(dir.filePath(QStringLiteral("repeated.xls")), fixtures::amplifyingXls())},
        {"small.xlsx", fixtures::writeZip(dir.filePath(QStringLiteral("small.xlsx")), fixtures::amplifyingSmallXlsx())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.written);
        Workbook workbook;
        ASSERT_TRUE(workbook.open(dir.filePath(QString::fromUtf8(c.name))));
        // Every cell hands out the one text, not a copy of it.
        const QString first = workbook.cell(2, 1);
        // Equal data pointers mean both cells share one QString buffer.
        EXPECT_EQ(workbook.cell(3, 2).constData(), first.constData());

        SharingCollector target;
        const PreviewReading reading = readPreview(workbook, target);
        EXPECT_TRUE(reading.tooLarge);
        ASSERT_FALSE(target.rows.empty());
        // The rows stop at the bound: within it, one more row would pass it.
        const qint64 rowBytes = 2 * qint64(first.size()) * qint64(sizeof(QChar));
        EXPECT_LE(qint64(target.rows.size()) * rowBytes, kMaxPreviewTextBytes);
        EXPECT_GT(qint64(target.rows.size() + 1) * rowBytes, kMaxPreviewTextBytes);
        // The last kept row still points at the workbook's text, so stopping at the bound did not
        // copy it.
        EXPECT_EQ(target.rows.back()[1].constData(), first.constData());
    }
    // The TooLarge reason is shown after the common failure heading, separated by CRLF.
    EXPECT_EQ(openFailedMessage(WorkbookError::TooLarge), QStringLiteral("Excel 打开失败！\r\n工作簿过大，超出可读取的范围"));
}

TEST(WorkbookPreview, TextUpToTheBoundIsRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("three.xlsx"));
    ASSERT_TRUE(fixtures::writeZip(path, fixtures::repeatedSharedString(QStringLiteral("ab"), 3)));
    Workbook workbook;
    ASSERT_TRUE(workbook.open(path));
    const qint64 whole = 3 * 2 * 2 * qint64(sizeof(QChar)); // three rows of "ab" in A and B
    for (const qint64 bound : {whole, whole - 1}) {
        SharingCollector target;
        // An empty callback means no progress is reported; the last argument replaces the default
        // bound.
        const PreviewReading reading = readPreview(workbook, target, {}, bound);
        EXPECT_EQ(reading.tooLarge, bound < whole) << bound;
        EXPECT_EQ(target.rows.size(), bound < whole ? 2u : 3u) << bound;
    }
}

// The preview keeps the workbook's own texts, each at its own size: a 100,000-question bank then
// needs its texts once, not once per copy and not at the room its UTF-8 bytes would take.
TEST(WorkbookPreview, RowsShareTheWorkbooksTextsAtTheirOwnSize)
{
    QTemporaryDir dir;
    const QVariant none;
    Workbook workbook;
    ASSERT_TRUE(workbook.open(writeWorkbook(dir.filePath(QStringLiteral("bank.xlsx")),
                                            {{QStringLiteral("题目"), QStringLiteral("答案")},
                                             {QStringLiteral("中华人民共和国的首都是下列哪座城市？请从下面的四个选项中选出一项。"), QStringLiteral("B")},
                                             {QStringLiteral("A．上海市\nB．北京市\nC．广州市\nD．深圳市\nE．杭州市\nF．南京市"), none}})));
    SharingCollector target;
    readPreview(workbook, target);
    ASSERT_EQ(target.rows.size(), 2u);
    for (std::size_t r = 0; r < target.rows.size(); ++r) {
        for (int c = 0; c < 2; ++c) {
            const QString &kept = target.rows[r][std::size_t(c)];
            if (kept.isEmpty())
                continue;
            // A stem or an options cell is the workbook's own text; a short text such as an
            // answer is made when asked, at its size.
            if (c == 0) {
                // Preview row r is sheet row r + 2, and columns count from 1 in cell(). Only
                // column A is checked for sharing, since short texts may be made fresh.
                EXPECT_EQ(kept.constData(), workbook.cell(int(r) + 2, c + 1).constData()) << r << ',' << c;
            }
            // Capacity equal to size means no spare room was allocated beyond the text itself.
            EXPECT_EQ(kept.capacity(), kept.size()) << r << ',' << c;
        }
    }
}
