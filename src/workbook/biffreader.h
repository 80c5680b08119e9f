#pragma once
// Reading the worksheets of a binary workbook (.xls): a compound file whose workbook stream holds
// BIFF5 or BIFF8 records (every worksheet its BOUNDSHEET records list, with its name), or a bare
// BIFF2, BIFF3 or BIFF4 worksheet file (one sheet without a name of its own). Texts, numbers,
// dates, booleans, errors and the cached results of formulas are read; a password-protected
// workbook is recognised as such.
#include "sheetcells.h"
#include "workbook.h"

#include <QByteArrayView>

namespace wb {

// True when the bytes start like a bare BIFF stream (a BOF record of any BIFF version).
bool hasBiffSignature(QByteArrayView bytes);

// Reads the workbook in bytes (a compound file, or a bare BIFF stream) into cells.
WorkbookError readXls(QByteArrayView bytes, SheetCells &cells);

// Reads one BIFF stream (the content of a workbook stream, or a bare BIFF file) into cells.
// bookStream: the stream was named "Book", the older name, which tells BIFF5 when its
// version field is unclear.
WorkbookError readBiffStream(QByteArrayView stream, bool bookStream, SheetCells &cells);

} // namespace wb
