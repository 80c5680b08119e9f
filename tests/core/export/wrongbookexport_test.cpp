#include "support/previewrows.h"
#include "import/importrules.h"
#include "previewreading.h"
#include "export/wrongbookexport.h"
#include "bankstore.h"
#include "notesstore.h"
#include "support/corefixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <zip.h>

using namespace wrongbook;

namespace {

// The workbook read back the way the import reads it, paired into questions.
std::vector<importrules::ImportedQuestion> readBack(const QString &path)
{
    Workbook book;
    EXPECT_TRUE(book.open(path)) << path.toStdString();
    PreviewRows target;
    readPreview(book, target);
    return questionList(importrules::previewQuestions(int(target.rows.size()), [&](int row, int column) {
        return column < 2 ? target.rows[row].value(column) : target.hidden.value({row, column});
    }));
}

// The first worksheet's XML, where the reader (columns A and B only) cannot see column C.
QByteArray sheetXml(const QString &path)
{
    int error = 0;
    zip_t *archive = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray xml;
    if (zip_file_t *file = zip_fopen(archive, "xl/worksheets/sheet1.xml", 0)) {
        char buffer[4096];
        zip_int64_t n;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
            xml.append(buffer, qsizetype(n));
        zip_fclose(file);
    }
    zip_close(archive);
    return xml;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

TEST(WrongBookExport, MostOftenWrongFirstAndImportsBackAsExactlyThoseQuestions)
{
    RunFolder program;
    const QString bank = program.bankPath(QStringLiteral("第一章"));
    QList<QuestionRow> rows = sampleQuestions(6);
    const int counts[] = {0, 2, 0, 5, 2, 1};
    for (int i = 0; i < 6; ++i)
        rows[i].wrongCount = counts[i];
    // Texts the layout must carry unchanged: spaces at the ends, line breaks, a number-like stem.
    rows[1].stem = QStringLiteral("  两端有空格  ");
    rows[3].options = QStringLiteral("A．甲\nB．乙\nC．丙");
    rows[5].stem = QStringLiteral("3.50");
    rows[5].answer = QStringLiteral("A B");
    ASSERT_TRUE(makeBank(bank, rows));

    BankStore store;
    ASSERT_TRUE(store.openBank(bank));
    const QString explained = QStringLiteral("甲乙丙都对，\n见第二节。");
    ASSERT_TRUE(notesstore::replaceAll(store, {{4, explained, QStringLiteral("第一章")},
                                               {2, QString(), QStringLiteral("第二章")}}));
    const std::vector<WrongQuestion> wrong = wrongQuestions(store).value();
    std::vector<int> order;
    for (const WrongQuestion &q : wrong)
        order.push_back(q.record);
    EXPECT_EQ(order, (std::vector<int>{4, 2, 5, 6})); // 5, then the two 2s in record order, then 1
    EXPECT_EQ(exportFileName(bank), QStringLiteral("第一章_错题.xlsx"));

    const QString file = program.dir.filePath(QStringLiteral("导出/第一章_错题.xlsx"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(writeWorkbook(file, wrong));
    EXPECT_EQ(entries(QFileInfo(file).absolutePath()), QStringList{QFileInfo(file).fileName()});

    const std::vector<importrules::ImportedQuestion> back = readBack(file);
    ASSERT_EQ(back.size(), wrong.size());
    for (size_t i = 0; i < back.size(); ++i) {
        const QuestionRow &source = rows[wrong[i].record - 1];
        EXPECT_EQ(back[i].stem, source.stem) << i;
        EXPECT_EQ(back[i].options, source.options) << i;
        EXPECT_EQ(back[i].answer, source.answer) << i;
        EXPECT_EQ(back[i].explanation, wrong[i].record == 4 ? explained : QString()) << i;
    }
    const QByteArray xml = sheetXml(file);
    EXPECT_TRUE(xml.contains(R"(<c r="C2"><v>5</v></c>)")) << xml.toStdString();
    EXPECT_TRUE(xml.contains(R"(<c r="C8"><v>1</v></c>)"));
    EXPECT_FALSE(xml.contains(R"(r="C3")")); // nothing beside the options
    EXPECT_TRUE(xml.contains(R"(r="D1")"));
    EXPECT_TRUE(xml.contains(R"(r="D2")"));
    EXPECT_FALSE(xml.contains(R"(r="D4")")); // no explanation, no cell

    // Imported as a bank of its own: exactly those questions, in that order, none wrong yet.
    const importrules::ImportOutcome out =
        importrules::importQuestions(store, program.runDir(), QString(), QStringLiteral("第一章_错题"), back);
    EXPECT_EQ(out.recordCount, 4);
    EXPECT_EQ(wrongQuestions(store)->size(), 0u);
    EXPECT_EQ(notesstore::readAll(store).value(), (std::vector<notesstore::Note>{{1, explained, QString()}}));
}

TEST(WrongBookExport, AWrongQuestionThatCannotBeReadFailsTheWholeList)
{
    // A blank cell would pass for a question without text: all or nothing.
    RunFolder program;
    const QString bank = program.bankPath(QStringLiteral("第一章"));
    QList<QuestionRow> rows = sampleQuestions(4);
    rows[1].wrongCount = 1;
    rows[3].wrongCount = 2;
    ASSERT_TRUE(makeBank(bank, rows));
    BankStore store;
    ASSERT_TRUE(store.openBank(bank));
    ASSERT_TRUE(alterBank(bank, "UPDATE records SET c2=x'00' WHERE rec=4")); // damaged since it opened
    EXPECT_FALSE(wrongQuestions(store).has_value());
    EXPECT_EQ(store.lastErrorText(), QStringLiteral("题库文件已损坏：记录中有无效的数据"));
}

TEST(WrongBookExport, AFailedWriteLeavesNoFileAndAnEarlierOneUntouched)
{
    RunFolder program;
    const QString folder = program.dir.filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("错题.xlsx"));
    QFile earlier(file);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();

    // A cell longer than a workbook allows makes the writer fail half way.
    std::vector<WrongQuestion> tooLong{{1, QString(40000, u'长'), QStringLiteral("A.1 B.2"), QStringLiteral("A"), 1}};
    EXPECT_FALSE(writeWorkbook(file, tooLong));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
    earlier.close();
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("错题.xlsx")});

    // A folder that does not exist, and a name that is a folder.
    const std::vector<WrongQuestion> one{{1, QStringLiteral("题"), QStringLiteral("A.1 B.2"), QStringLiteral("A"), 1}};
    EXPECT_FALSE(writeWorkbook(QDir(folder).filePath(QStringLiteral("无此文件夹/x.xlsx")), one));
    EXPECT_FALSE(writeWorkbook(folder, one));
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("错题.xlsx")});
}
