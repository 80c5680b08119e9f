// libFuzzer target: the .xls reader, on compound files and on bare BIFF streams.
#include "biffreader.h"
#include "sheetcells.h"
#include "touchcells.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    wb::SheetCells cells;
    wb::readXls(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), cells);
    touchCells(cells);
    return 0;
}
