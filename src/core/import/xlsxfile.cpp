/*
 * Helpers that every workbook writer uses: a UTF-8 cell writer, a writer that builds the workbook
 * in a temporary file and then copies its bytes over the target through fileops::replaceFile, and
 * the message shown when that fails.
 */
#include "xlsxfile.h"

#include "nativepath.h"

#include <QFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

namespace xlsxfile {

bool writeText(lxw_worksheet *sheet, int row, int column, const QString &text)
{
    return worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(), nullptr) ==
           LXW_NO_ERROR;
}

fileops::WriteResult writeAside(const QString &path, const std::function<bool(const QString &scratchPath)> &write)
{
    QTemporaryFile scratch;
    if (!scratch.open())
        return {false, fileops::StorageCause::None};
    // Closed so that the caller's writer can open the scratch name itself; the QTemporaryFile
    // still removes the file when it goes out of scope.
    scratch.close();
    if (!write(scratch.fileName()))
        return {false, fileops::StorageCause::None};
    QFile written(scratch.fileName());
    if (!written.open(QIODevice::ReadOnly))
        return {false, fileops::StorageCause::None};
    const QByteArray bytes = written.readAll();
    // An empty scratch file counts as failure, so the target is never replaced by zero bytes.
    if (bytes.isEmpty())
        return {false, fileops::StorageCause::None};
    return fileops::replaceFile(path, QByteArrayView(bytes));
}

QString notWrittenMessage(const QString &failure, const QString &path, fileops::StorageCause cause)
{
    const QString message =
        failure + QStringLiteral("，文件没有写成：\r\n") + text::nativePath(path) + QStringLiteral("\r\n请换个文件名或位置再试！");
    return cause == fileops::StorageCause::None ? message
                                                : message + QStringLiteral("\r\n原因：") + fileops::storageCauseText(cause);
}

} // namespace xlsxfile
