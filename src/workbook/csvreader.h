#pragma once
// Reading a comma-separated text (.csv) as a workbook of one sheet: records split as spreadsheets
// write them (fields in double quotes may hold the separator, line breaks and doubled quotes), in
// UTF-8 (with or without a byte order mark), UTF-16 with its byte order mark, or GB18030, which a
// spreadsheet on a Chinese system writes. The separator is a comma, or a tab or a semicolon when
// the first line uses that instead ("sep=;" on a first line of its own names it).
#include "sheetcells.h"
#include "workbook.h"

#include <QByteArrayView>

namespace wb {

// Which encoding a text's bytes are in; UnknownEncoding when neither UTF-8 nor GB18030 reads them
// (or they hold NUL bytes without a UTF-16 byte order mark: no text, a binary file renamed).
enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Gb18030, Unknown };
TextEncoding detectTextEncoding(QByteArrayView bytes);

// Reads the text into one sheet of cells (unnamed: the caller names it after the file).
WorkbookError readCsv(QByteArrayView bytes, SheetCells &cells);

} // namespace wb
