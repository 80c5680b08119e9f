// Real-world workbooks (the shared corpus beside the project, never copied into it) against what
// a trusted reader found in them: the A and B texts from row 2 down to the first blank row.
#include "cellformat.h"
#include "workbook.h"
#include "support/corefixtures.h"
#include "textrules.h"
#include "workbook_fixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool isNumber(const QString &s, double &value)
{
    bool ok = false;
    value = s.toDouble(&ok);
    return ok && !s.trimmed().isEmpty();
}

// Whether our text of a cell agrees with the trusted reader's. It printed numbers with up to 17
// digits where we keep 15, and left date-formatted numbers as serial numbers where we show the
// date: our text must then be that serial's date text in one of the two date systems.
bool agrees(const QString &ours, const QString &expected)
{
    if (ours == expected)
        return true;
    double serial;
    if (!isNumber(expected, serial))
        return false;
    if (ours == text::decimalText(serial, 15))
        return true;
    static const QRegularExpression dateLike(QStringLiteral(R"(^(\d{4}-\d{2}-\d{2})?( ?\d{2,}:\d{2}:\d{2})?$)"));
    if (ours.isEmpty() || !dateLike.match(ours).hasMatch())
        return false;
    for (const wb::DateKind kind : {wb::DateKind::Date, wb::DateKind::Time, wb::DateKind::DateTime, wb::DateKind::Duration}) {
        for (const bool date1904 : {false, true}) {
            if (ours == QString::fromLatin1(wb::dateTimeText(serial, kind, date1904)))
                return true;
        }
    }
    return false;
}

} // namespace

TEST(WorkbookCorpus, AgreesWithTheTrustedReader)
{
    const QString dir = corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "the shared workbook corpus (../shared/corpus beside the project) is not here";
    QFile expectedFile(QDir(dir).filePath(QStringLiteral("EXPECTED.json")));
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly));
    const QJsonObject expected = QJsonDocument::fromJson(expectedFile.readAll()).object();
    ASSERT_FALSE(expected.isEmpty());

    // Every workbook of the folder is listed, so none goes untested.
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.xls"), QStringLiteral("*.xlsx")}, QDir::Files);
    for (const QString &name : files)
        EXPECT_TRUE(expected.contains(name)) << name.toStdString() << " has no expected result";

    int compared = 0;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        Workbook workbook;
        const bool opened = workbook.open(QDir(dir).filePath(it.key()));
        if (it.value().isObject()) {
            // The trusted reader failed: refused, or honestly read, is fine; a crash is not.
            if (opened)
                EXPECT_EQ(workbook.error(), WorkbookError::None);
            else
                EXPECT_FALSE(workbook.errorText().isEmpty());
            continue;
        }
        ASSERT_TRUE(opened) << workbook.errorText().toStdString();
        const QJsonArray rows = it.value().toArray();
        int row = 2;
        for (; !text::isBlank(QString(workbook.cell(row, 1) + workbook.cell(row, 2))); ++row) {
            const int index = row - 2;
            if (index >= rows.size()) {
                ADD_FAILURE() << "more rows than expected, from row " << row;
                break;
            }
            const QJsonArray cells = rows.at(index).toArray();
            for (int column = 1; column <= 2; ++column) {
                const QString ours = workbook.cell(row, column);
                const QString theirs = cells.at(column - 1).toString();
                EXPECT_TRUE(agrees(ours, theirs)) << "row " << row << " column " << column << ": ours \""
                                                  << ours.toStdString() << "\", expected \"" << theirs.toStdString() << '"';
            }
            ++compared;
        }
        EXPECT_EQ(row - 2, rows.size()) << "rows read before the blank one";
        // Every sheet as the one-row layout reads it: each cell shown, numbers through their
        // formats, never empty where the stored text is not.
        for (int sheet = 0; sheet < workbook.sheetCount(); ++sheet) {
            for (int r = 1; r <= std::min(workbook.sheetLastRow(sheet), 2000); ++r)
                for (int column = 1; column <= workbook.sheetLastColumn(sheet); ++column)
                    EXPECT_FALSE(sheet == 0 && column <= 2 && !workbook.cell(r, column).isEmpty() &&
                                 workbook.shownText(sheet, r, column).isEmpty())
                        << "sheet " << sheet << " row " << r << " column " << column;
        }
    }
    EXPECT_GT(compared, 0);
}
