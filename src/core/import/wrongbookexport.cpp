#include "wrongbookexport.h"
#include "codec.h"
#include "nativepath.h"

#include "paper/paperdraw.h"
#include "bankstore.h"
#include "fileops.h"
#include "fieldvalue.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>

namespace wrongbook {

std::vector<WrongQuestion> wrongQuestions(BankStore &store)
{
    // Only the wrong records' texts are read: a large bank has few of them.
    std::vector<WrongQuestion> wrong;
    for (const int record : paperdraw::wrongRecords(store)) {
        if (!store.goToRecord(record))
            break;
        wrong.push_back({record, store.readField(QString::fromUtf16(bankfield::stem)).toText(),
                         store.readField(QString::fromUtf16(bankfield::options)).toText(),
                         store.readField(QString::fromUtf16(bankfield::answer)).toText(),
                         store.readField(QString::fromUtf16(bankfield::wrongCount)).toInt()});
    }
    std::stable_sort(wrong.begin(), wrong.end(),
                     [](const WrongQuestion &a, const WrongQuestion &b) { return a.wrongCount > b.wrongCount; });
    return wrong;
}

QString exportFileName(const QString &bankPath)
{
    return QFileInfo(bankPath).completeBaseName() + QStringLiteral("_错题.xlsx");
}

namespace {

bool writeText(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t column, const QString &text)
{
    return worksheet_write_string(sheet, row, column, text.toUtf8().constData(), nullptr) == LXW_NO_ERROR;
}

// Writes the workbook itself; libxlsxwriter names its file by a UTF-8 path.
bool writeXlsx(const QString &path, const std::vector<WrongQuestion> &questions)
{
    lxw_workbook *book = workbook_new(text::cFileName(path).constData());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    bool ok = sheet != nullptr;
    if (ok) {
        ok = writeText(sheet, 0, 0, QString::fromUtf16(bankfield::stem)) &&
             writeText(sheet, 0, 1, QString::fromUtf16(bankfield::answer)) &&
             writeText(sheet, 0, 2, QString::fromUtf16(bankfield::wrongCount));
        lxw_row_t row = 1;
        for (const WrongQuestion &q : questions) {
            if (!ok)
                break;
            ok = writeText(sheet, row, 0, q.stem) && writeText(sheet, row, 1, q.answer) &&
                 worksheet_write_number(sheet, row, 2, q.wrongCount, nullptr) == LXW_NO_ERROR &&
                 writeText(sheet, row + 1, 0, q.options);
            row += 2;
        }
    }
    // Closing writes the file; it must run even after a failure to free the workbook.
    const bool closed = workbook_close(book) == LXW_NO_ERROR;
    return ok && closed;
}

} // namespace

bool writeWorkbook(const QString &path, const std::vector<WrongQuestion> &questions)
{
    // libxlsxwriter writes by file name only: it writes a scratch file, and QSaveFile then puts
    // the finished bytes in place beside the target with one rename.
    QTemporaryFile scratch;
    if (!scratch.open())
        return false;
    scratch.close();
    if (!writeXlsx(scratch.fileName(), questions))
        return false;
    QFile written(scratch.fileName());
    if (!written.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = written.readAll();
    if (bytes.isEmpty())
        return false;
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    if (target.write(bytes) != bytes.size()) {
        target.cancelWriting();
        return false;
    }
    return target.commit();
}

QString exportedMessage(int count, const QString &path)
{
    return QStringLiteral("已导出") + QString::number(count) + QStringLiteral("道错题到：\r\n") + text::nativePath(path);
}

QString exportFailedMessage(const QString &path)
{
    return QStringLiteral("导出错题失败，文件没有写成：\r\n") + text::nativePath(path) + QStringLiteral("\r\n请换个文件名或位置再试！");
}

} // namespace wrongbook
