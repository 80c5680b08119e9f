// libFuzzer target: the .xls reader, on compound files and on bare BIFF streams.
#include "biffreader.h"
#include "sheetcells.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    wb::SheetCells cells;
    wb::readXls(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), cells);
    const int last = cells.lastRow();
    for (int row = 1; row <= last && row <= 4096; ++row) {
        (void)cells.text(row, 1);
        (void)cells.text(row, 2);
    }
    return 0;
}
