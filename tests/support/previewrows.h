#pragma once
// Preview rows collected as texts, two columns a row: what a reading gives the import window.
#include "previewreading.h"

#include <QList>
#include <QStringList>

class PreviewRows : public PreviewTarget
{
public:
    int insertRow() override
    {
        rows.append(QStringList{QString(), QString()});
        return int(rows.size() - 1);
    }
    void setCellText(int row, int column, const QString &text) override { rows[row][column] = text; }
    QList<QStringList> rows;
};
