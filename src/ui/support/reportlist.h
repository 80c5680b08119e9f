#pragma once
// A report-style list with titled columns (0-based rows and columns), backed by a model so that
// lists of a hundred thousand rows fill fast. Rows appended in a burst reach the view together
// the next time events are handled, past the first few hundred a few times a second (or at
// flush()).
//
// The list either keeps its rows' texts, in one block of cells (a row costs its texts and no
// container of its own), or shows rows of a window's own data, whose cells a function gives
// when they are asked for (then nothing is kept per row, and a row number or an answer is
// formatted only for the rows on screen).
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTreeView>

#include <functional>
#include <vector>

class ReportListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The text of a cell shown from a source, by 0-based row and column.
    using CellSource = std::function<QString(int row, int column)>;

    void setTitles(const QStringList &titles);
    int appendRow(QStringList cells);
    // Makes room for this many more appended rows at once.
    void reserveRows(int rows);
    void setRows(std::vector<QStringList> rows);
    // Shows rowCount rows whose cells `source` gives when asked; replaces every row. The source
    // must stay valid while it is shown (until the next change of the rows as a whole).
    void setSource(int rowCount, CellSource source);
    // Tells the view that the source now gives another text for this cell.
    void sourceCellChanged(int row, int column);
    // Kept cells only: a list shown from a source ignores it.
    void setCell(int row, int column, QString text);
    QString cell(int row, int column) const;
    // A row with a note shows in red with the note as its tooltip; an empty note clears it.
    // Every change of the rows as a whole clears the notes.
    void setRowNote(int row, const QString &note);
    QString rowNote(int row) const { return m_notes.value(row); }
    int storedRows() const { return m_rowCount; }
    void clearRows();
    // Tells the view about rows appended since the last flush.
    void flush();

private:
    // Drops every row, kept or from a source, without telling the view.
    void dropRows();
    // Makes room for `width` cells per kept row.
    void widen(int width);

    QStringList m_titles;
    // The kept rows' cells, row after row, m_width cells each: the columns, or more when a row
    // brought more cells than there are columns. (A QList grows in place where it can, so a long
    // list does not need its old and its new block at once.)
    QList<QString> m_cells;
    int m_width = 0;
    int m_rowCount = 0;
    CellSource m_source; // when set, the rows are the source's and m_cells is empty
    QHash<int, QString> m_notes;
    int m_shownRows = 0; // rows the view has been told about
    bool m_flushQueued = false;
};

class ReportList : public QTreeView
{
    Q_OBJECT
public:
    struct Column {
        QString title;
        int width;
    };

    explicit ReportList(QWidget *parent = nullptr);

    // Removes every column and row, then sets these columns.
    void setColumns(const QList<Column> &columns);
    int columnCount() const;
    QString columnTitle(int column) const;
    int columnWidth(int column) const;

    // Appends an empty row and returns its index.
    int insertRow();
    int appendRow(const QStringList &cells);
    void reserveRows(int rows);
    // Replaces every row at once.
    void setRows(std::vector<QStringList> rows);
    // Replaces every row by rowCount rows whose cells `source` gives when they are shown or asked
    // for (see ReportListModel::setSource); nothing is kept per row.
    void setRowSource(int rowCount, ReportListModel::CellSource source);
    // The source gives another text for this cell now: the view shows it.
    void sourceCellChanged(int row, int column) { m_model->sourceCellChanged(row, column); }
    void setCellText(int row, int column, QString text);
    QString cellText(int row, int column) const;
    // Marks a row in red with the reason as its tooltip (see ReportListModel::setRowNote).
    void setRowNote(int row, const QString &note) { m_model->setRowNote(row, note); }
    QString rowNote(int row) const { return m_model->rowNote(row); }
    int rowCount() const;
    void clearRows();
    // The selected row, -1 when none.
    int selectedRow() const;
    void selectRow(int row);
    void flush();

    ReportListModel *reportModel() const { return m_model; }

protected:
    void resizeEvent(QResizeEvent *event) override;

Q_SIGNALS:
    // A row has newly become the selected one (mouse, keyboard or selectRow), sent once the
    // selection is in place. A row that only takes the focus, as on tabbing in, is not selected.
    void rowSelected(int row);
    void rowClicked(int row);
    void rowDoubleClicked(int row);

private:
    // The last column gives up what the vertical scroll bar takes, as far as its title and cells
    // still fit, so that no horizontal scroll bar appears for it.
    void fitLastColumn();

    ReportListModel *m_model;
    QList<int> m_formWidths;
};
