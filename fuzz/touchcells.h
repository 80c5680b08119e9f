#pragma once
// Touches every cell a reading kept, as the fixed layout and the one-row layout ask for them, so
// that a bad slice or a number format the renderer mishandles shows under the sanitizers.
#include "sheetcells.h"

#include <algorithm>

inline void touchCells(const wb::SheetCells &cells)
{
    const int last = cells.lastRow();
    for (int row = 1; row <= last && row <= 4096; ++row) {
        (void)cells.text(row, 1);
        (void)cells.text(row, 2);
    }
    for (int sheet = 0; sheet < cells.sheetCount() && sheet < 16; ++sheet) {
        (void)cells.sheetName(sheet);
        const int lastRow = std::min(cells.sheetLastRow(sheet), 512);
        const int lastColumn = cells.sheetLastColumn(sheet);
        for (int row = 1; row <= lastRow; ++row)
            for (int column = 1; column <= lastColumn; ++column)
                (void)cells.shownText(sheet, row, column);
    }
}
