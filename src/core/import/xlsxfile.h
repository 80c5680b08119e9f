#pragma once
// Writing an .xlsx with libxlsxwriter so that the file appears whole or not at all, for every
// workbook the program writes (the wrong-question book, the bank template).
#include "fileops.h"

#include <QString>

#include <functional>

struct lxw_worksheet;

namespace xlsxfile {

// Writes a UTF-8 text into a cell (0-based row and column); false when libxlsxwriter refuses.
bool writeText(lxw_worksheet *sheet, int row, int column, const QString &text);

// Lets `write` make the workbook at the file name it is given, then puts that file's bytes in
// place of path. libxlsxwriter opens its file by a narrow name, which on Windows cannot hold every
// folder name a user has: the workbook is made as a scratch file in the temporary folder, and a
// failure anywhere leaves any earlier file at path as it was.
fileops::WriteResult writeAside(const QString &path, const std::function<bool(const QString &scratchPath)> &write);

// What the user is told when such a workbook was not written: the failure ("导出错题失败"), the
// path as the platform writes it, the advice, and the cause on a line of its own when known.
QString notWrittenMessage(const QString &failure, const QString &path, fileops::StorageCause cause);

} // namespace xlsxfile
