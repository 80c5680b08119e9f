#pragma once
// Preview rows collected as texts, two columns a row: what a reading gives the import window.
// The cells the list does not show (a question's explanation and chapter) are kept beside them.
#include "previewreading.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>

class PreviewRows : public PreviewTarget
{
public:
    int insertRow() override
    {
        rows.append(QStringList{QString(), QString()});
        return int(rows.size() - 1);
    }
    void setCellText(int row, int column, QString text) override
    {
        if (column < 2)
            rows[row][column] = text;
        else
            hidden[{row, column}] = text;
    }
    QList<QStringList> rows;
    QMap<QPair<int, int>, QString> hidden; // by row and column

};
