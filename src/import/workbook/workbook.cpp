#include "workbook.h"

#include <vector>

struct Workbook::Data {
    WorkbookError error = WorkbookError::None;
    bool open = false;
    std::vector<std::pair<QString, QString>> rows; // index 0 is sheet row 1
};

Workbook::Workbook() : d(std::make_unique<Data>()) {}
Workbook::~Workbook() = default;

bool Workbook::open(const QString &)
{
    close();
    d->error = WorkbookError::Damaged;
    return false;
}

void Workbook::close()
{
    d->open = false;
    d->rows.clear();
    d->error = WorkbookError::None;
}

bool Workbook::isOpen() const { return d->open; }
WorkbookError Workbook::error() const { return d->error; }
QString Workbook::errorText() const { return QString(); }
QString Workbook::cellText(QStringView) const { return QString(); }

QString Workbook::cell(int row, int column) const
{
    if (row < 1 || row > int(d->rows.size()) || column < 1 || column > 2)
        return QString();
    const auto &r = d->rows[std::size_t(row - 1)];
    return column == 1 ? r.first : r.second;
}

int Workbook::lastRow() const { return int(d->rows.size()); }
