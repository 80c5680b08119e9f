// libFuzzer target: a .csv text read as the one-row layout. The text is split into cells (its
// encoding found, quoted fields unquoted), the header rows matched, the layout chosen and every
// row read into preview rows, as the import window reads a .csv.
#include "csvreader.h"
#include "import/onerowlayout.h"
#include "sheetcells.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

class CellsSource : public onerow::SheetSource
{
public:
    explicit CellsSource(const wb::SheetCells &cells) : m_cells(cells) {}
    int sheetCount() const override { return m_cells.sheetCount(); }
    QString sheetName(int sheet) const override { return m_cells.sheetName(sheet); }
    int lastRow(int sheet) const override { return m_cells.sheetLastRow(sheet); }
    int lastColumn(int sheet) const override { return m_cells.sheetLastColumn(sheet); }
    QString text(int sheet, int row, int column) const override { return m_cells.shownText(sheet, row, column); }

private:
    const wb::SheetCells &m_cells;
};

class Rows : public PreviewTarget
{
public:
    int insertRow() override { return m_rows++; }
    void setCellText(int, int, QString text) override { m_chars += text.size(); }

private:
    int m_rows = 0;
    qsizetype m_chars = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    wb::SheetCells cells;
    if (wb::readCsv(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), cells) !=
        WorkbookError::None)
        return 0;
    CellsSource source(cells);
    const onerow::LayoutChoice choice = onerow::chooseLayout(source);
    Rows rows;
    // A small text bound keeps each run quick, and reaches the bound's own path.
    const onerow::Reading reading = onerow::readPreviewRows(source, choice, rows, {}, qint64(1) << 20);
    (void)onerow::countMessage(reading);
    return 0;
}
