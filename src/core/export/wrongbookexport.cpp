#include "wrongbookexport.h"
#include "import/xlsxfile.h"
#include "codec.h"
#include "nativepath.h"

#include "paper/paperdraw.h"
#include "bankstore.h"
#include "fileops.h"
#include "fieldvalue.h"
#include "notesstore.h"
#include "previewreading.h"

#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>

namespace wrongbook {

std::optional<std::vector<WrongQuestion>> wrongQuestions(BankStore &store)
{
    const auto records = paperdraw::wrongRecords(store);
    if (!records)
        return std::nullopt;
    // Only the wrong records' texts are read: a large bank has few of them. A field that cannot
    // be read fails the whole list: a blank cell would pass for a question without text.
    std::vector<WrongQuestion> wrong;
    const auto read = [&store](const char16_t *name, FieldValue &value) {
        value = store.readField(QString::fromUtf16(name));
        return store.lastError() == StoreError::None;
    };
    for (const int record : *records) {
        FieldValue stem, options, answer, count;
        std::optional<notesstore::Note> note;
        if (!store.goToRecord(record) || !read(bankfield::stem, stem) || !read(bankfield::options, options)
            || !read(bankfield::answer, answer) || !read(bankfield::wrongCount, count)
            || !notesstore::readOne(store, record, note))
            return std::nullopt;
        wrong.push_back({record, stem.toText(), options.toText(), answer.toText(), count.toInt(),
                         note ? note->explanation : QString()});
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

using xlsxfile::writeText;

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
             writeText(sheet, 0, 2, QString::fromUtf16(bankfield::wrongCount)) &&
             writeText(sheet, 0, 3, QString::fromUtf16(kExplanationTitle));
        int row = 1;
        for (const WrongQuestion &q : questions) {
            if (!ok)
                break;
            ok = writeText(sheet, row, 0, q.stem) && writeText(sheet, row, 1, q.answer) &&
                 worksheet_write_number(sheet, lxw_row_t(row), 2, q.wrongCount, nullptr) == LXW_NO_ERROR &&
                 (q.explanation.isEmpty() || writeText(sheet, row, 3, q.explanation)) &&
                 writeText(sheet, row + 1, 0, q.options);
            row += 2;
        }
    }
    // Closing writes the file; it must run even after a failure to free the workbook.
    const bool closed = workbook_close(book) == LXW_NO_ERROR;
    return ok && closed;
}

} // namespace

fileops::WriteResult writeWorkbook(const QString &path, const std::vector<WrongQuestion> &questions)
{
    return xlsxfile::writeAside(path, [&questions](const QString &scratch) { return writeXlsx(scratch, questions); });
}

QString exportedMessage(int count, const QString &path)
{
    return QStringLiteral("已导出") + QString::number(count) + QStringLiteral("道错题到：\r\n") + text::nativePath(path);
}

QString exportFailedMessage(const QString &path, fileops::StorageCause cause)
{
    return xlsxfile::notWrittenMessage(QStringLiteral("导出错题失败"), path, cause);
}

} // namespace wrongbook
