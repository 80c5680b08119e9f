/*
 * The model holds its rows in one of two ways: as a flat block of texts, m_width cells per row, or
 * through a source function that produces each cell on demand. m_rowCount is every stored row,
 * while m_shownRows is only those the view has been told about; flush() advances the second to the
 * first through an insert notice. Each change of the rows as a whole (setTitles, setRows,
 * setSource, clearRows) wraps dropRows in a model reset. ReportList sets the tree view up as a
 * flat, single-selection table, passes its calls on to the model, reports rows by number, and
 * sizes the last column from the form widths.
 */
#include "reportlist.h"

#include <QColor>
#include <QHeaderView>
#include <QTimer>

#include <algorithm>
#include <utility>

// Shown rows, not stored ones: the view learns of appended rows only at flush, and storedRows()
// gives the full count.
int ReportListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_shownRows; }

int ReportListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_titles.size()); }

QVariant ReportListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Notes are looked up before the cell text, so a noted row's tooltip is its note and every
    // column of it turns red; the isEmpty test skips the hash lookup when no row has a note.
    if ((role == Qt::ToolTipRole || role == Qt::ForegroundRole) && !m_notes.isEmpty()) {
        const auto note = m_notes.constFind(index.row());
        if (note != m_notes.constEnd())
            return role == Qt::ToolTipRole ? QVariant(*note) : QVariant(QColor(Qt::red));
    }
    // For a row without a note the tooltip falls through to the cell text, so a cut-off text can
    // be read in full on hover.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    return cell(index.row(), index.column());
}

void ReportListModel::setRowNote(int row, const QString &note)
{
    // The bound is the stored count, so a row not yet flushed can take a note; the view is told
    // only about rows it already has.
    if (row < 0 || row >= m_rowCount)
        return;
    if (note.isEmpty())
        m_notes.remove(row);
    else
        m_notes.insert(row, note);
    if (row < m_shownRows && !m_titles.isEmpty())
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_titles.size()) - 1));
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
        return m_titles[section];
    return QVariant();
}

void ReportListModel::dropRows()
{
    m_cells = QList<QString>(); // a list of a hundred thousand rows gives its memory back
    // Kept rows start with one cell per column; widen() adds more when a row brings extra cells.
    m_width = int(m_titles.size());
    m_rowCount = 0;
    m_source = nullptr;
    m_notes.clear();
    m_shownRows = 0;
}

// Copies every kept row into a block of the new width, moving the texts; the added cells stay
// empty. Example: with 2 rows widened from 3 to 5, cell (1,2) moves from index 5 to index 7.
void ReportListModel::widen(int width)
{
    if (width <= m_width)
        return;
    QList<QString> cells(qsizetype(m_rowCount) * width);
    for (qsizetype r = 0; r < m_rowCount; ++r)
        for (qsizetype c = 0; c < m_width; ++c)
            cells[r * width + c] = std::move(m_cells[r * m_width + c]);
    m_cells = std::move(cells);
    m_width = width;
}

void ReportListModel::setTitles(const QStringList &titles)
{
    beginResetModel();
    m_titles = titles;
    dropRows();
    endResetModel();
}

int ReportListModel::appendRow(QStringList cells)
{
    if (m_source)
        return -1; // the source's rows are all there are
    // Widening comes first so that this row fits. A shorter row fills only its first cells, and
    // the rest stay as the resize left them, empty.
    widen(int(cells.size()));
    m_cells.resize(m_cells.size() + m_width);
    std::move(cells.begin(), cells.end(), m_cells.end() - m_width);
    ++m_rowCount;
    // Only one timer runs per burst; later appends just add rows until it fires. Example: with 100
    // rows shown the timer fires at 0 ms, and once 256 are shown it fires every 250 ms.
    if (!m_flushQueued) {
        // The first screenfuls reach the view at once; after them a burst's rows come a few times
        // a second: each time, the view lays out every row it has, which for a long list costs
        // more than the rows' reading.
        constexpr int kRowsShownAtOnce = 256;
        constexpr int kLaterRowsEveryMs = 250;
        m_flushQueued = true;
        QTimer::singleShot(m_shownRows < kRowsShownAtOnce ? 0 : kLaterRowsEveryMs, this, &ReportListModel::flush);
    }
    // The index is valid at once for setCell and setRowNote, even before the view shows the row.
    return m_rowCount - 1;
}

void ReportListModel::reserveRows(int rows)
{
    if (!m_source && rows > 0)
        m_cells.reserve((qsizetype(m_rowCount) + rows) * std::max(m_width, 1));
}

void ReportListModel::setRows(std::vector<QStringList> rows)
{
    beginResetModel();
    dropRows();
    // Titles set the least width, and the longest row can raise it. Every row is shown inside the
    // reset, so no flush is needed.
    int width = m_width;
    for (const QStringList &row : rows)
        width = std::max(width, int(row.size()));
    m_width = width;
    m_cells.resize(qsizetype(rows.size()) * width);
    for (std::size_t r = 0; r < rows.size(); ++r)
        std::move(rows[r].begin(), rows[r].end(), m_cells.begin() + qsizetype(r) * width);
    m_rowCount = int(rows.size());
    m_shownRows = m_rowCount;
    endResetModel();
}

void ReportListModel::setSource(int rowCount, CellSource source)
{
    beginResetModel();
    dropRows();
    // With a null source the list stays empty; a negative count is taken as 0.
    if (source) {
        m_source = std::move(source);
        m_rowCount = std::max(rowCount, 0);
    }
    m_shownRows = m_rowCount;
    endResetModel();
}

void ReportListModel::sourceCellChanged(int row, int column)
{
    // Columns are checked against the titles, because a source keeps no cell width.
    if (m_source && row >= 0 && row < m_shownRows && column >= 0 && column < m_titles.size()) {
        const QModelIndex at = index(row, column);
        Q_EMIT dataChanged(at, at);
    }
}

void ReportListModel::setCell(int row, int column, QString text)
{
    // No upper column bound: setCell(0, 7, ...) on a width of 3 widens every kept row to 8 cells.
    if (m_source || row < 0 || row >= m_rowCount || column < 0)
        return;
    widen(column + 1);
    m_cells[qsizetype(row) * m_width + column] = std::move(text);
    if (row < m_shownRows) {
        const QModelIndex at = index(row, column);
        Q_EMIT dataChanged(at, at);
    }
}

QString ReportListModel::cell(int row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0)
        return QString();
    if (m_source)
        return m_source(row, column);
    if (column >= m_width)
        return QString();
    return m_cells[qsizetype(row) * m_width + column];
}

void ReportListModel::clearRows()
{
    beginResetModel();
    dropRows();
    endResetModel();
}

void ReportListModel::flush()
{
    // The flag is cleared first so that the next append queues a new timer. A timer that fires
    // after a direct flush (selectRow, ReportList::flush) finds nothing new and returns.
    m_flushQueued = false;
    if (m_rowCount <= m_shownRows)
        return;
    beginInsertRows(QModelIndex(), m_shownRows, m_rowCount - 1);
    m_shownRows = m_rowCount;
    endInsertRows();
}

ReportList::ReportList(QWidget *parent) : QTreeView(parent), m_model(new ReportListModel(this))
{
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // Not currentRowChanged: on a mouse press the view moves the current row before it selects.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection &selected) {
        if (!selected.isEmpty())
            Q_EMIT rowSelected(selected.indexes().constFirst().row());
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { Q_EMIT rowClicked(i.row()); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) { Q_EMIT rowDoubleClicked(i.row()); });
}

void ReportList::setColumns(const QList<Column> &columns)
{
    QStringList titles;
    for (const Column &c : columns)
        titles.append(c.title);
    m_model->setTitles(titles);
    // The form widths are kept so that the last column can return to its own width when room comes
    // back.
    m_formWidths.clear();
    for (int i = 0; i < columns.size(); ++i) {
        header()->resizeSection(i, columns[i].width);
        m_formWidths.append(columns[i].width);
    }
    fitLastColumn();
}

void ReportList::resizeEvent(QResizeEvent *event)
{
    // Also called when the viewport changes size, as when the vertical scroll bar comes or goes.
    QTreeView::resizeEvent(event);
    fitLastColumn();
}

// Example: viewport 400 and other columns 300 give room 100 against a form width of 120. If the
// column needs 80, the width becomes max(100, min(80, 120)) = 100; if it needs 110, the width is
// 110 and a scroll bar appears. The column never grows past its form width.
void ReportList::fitLastColumn()
{
    if (m_formWidths.isEmpty())
        return;
    const int last = int(m_formWidths.size()) - 1;
    int others = 0;
    for (int i = 0; i < last; ++i)
        others += header()->sectionSize(i);
    const int room = viewport()->width() - others;
    int width = m_formWidths[last];
    if (room < width) {
        // Never narrower than the title or the cells need: then the scroll bar is the lesser harm.
        const int needed = std::max(header()->sectionSizeHint(last), sizeHintForColumn(last));
        width = std::max(room, std::min(needed, width));
    }
    if (header()->sectionSize(last) != width)
        header()->resizeSection(last, width);
}

int ReportList::columnCount() const { return m_model->columnCount(); }

QString ReportList::columnTitle(int column) const { return m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(); }

int ReportList::columnWidth(int column) const { return header()->sectionSize(column); }

int ReportList::insertRow() { return m_model->appendRow(QStringList()); }

int ReportList::appendRow(const QStringList &cells) { return m_model->appendRow(cells); }

void ReportList::reserveRows(int rows) { m_model->reserveRows(rows); }

void ReportList::setRows(std::vector<QStringList> rows) { m_model->setRows(std::move(rows)); }

void ReportList::setRowSource(int rowCount, ReportListModel::CellSource source)
{
    m_model->setSource(rowCount, std::move(source));
}

void ReportList::setCellText(int row, int column, QString text) { m_model->setCell(row, column, std::move(text)); }

QString ReportList::cellText(int row, int column) const { return m_model->cell(row, column); }

// Counts rows not yet flushed too, whereas selectRow's bound is the shown count after its flush.
int ReportList::rowCount() const { return m_model->storedRows(); }

void ReportList::clearRows() { m_model->clearRows(); }

int ReportList::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void ReportList::selectRow(int row)
{
    // Flushing first lets a row appended just now be selected and scrolled to.
    m_model->flush();
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex at = m_model->index(row, 0);
    // Selecting whole rows changes the selection, which sends rowSelected through the handler set
    // up in the constructor.
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(at);
}

void ReportList::flush() { m_model->flush(); }
