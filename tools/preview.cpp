// tessary-preview FILE
//
// Prints, as one JSON object, what the import reads from a workbook:
//   {"readable": true|false, "error": "...", "cells": [[A, B], ...], "preview": [[A, B], ...],
//    "count": "x"}
// cells are the A and B texts of the sheet rows from 2 up to (not including) the first blank row,
// preview the rows the import window would show, count the number in its count message.
// Exit status: 0 readable, 1 not readable, 2 wrong use.
#include "import/workbook/previewreading.h"
#include "import/workbook/workbook.h"
#include "text/textrules.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

class CollectingTarget : public PreviewTarget
{
public:
    int insertRow() override
    {
        rows.append(QJsonArray{QString(), QString()});
        return int(rows.size() - 1);
    }
    void setCellText(int row, int column, const QString &text) override
    {
        QJsonArray r = rows.at(row).toArray();
        r[column] = text;
        rows[row] = r;
    }
    QJsonArray rows;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tessary-preview FILE\n");
        return 2;
    }

    Workbook workbook;
    const bool readable = workbook.open(args.at(1));

    QJsonArray cells;
    for (int row = 2;; ++row) {
        const QString a = workbook.cell(row, 1);
        const QString b = workbook.cell(row, 2);
        if (text::isBlank(QString(a + b)))
            break;
        cells.append(QJsonArray{a, b});
    }
    CollectingTarget target;
    const PreviewReading reading = readPreview(workbook, target);

    const QJsonObject result{
        {QStringLiteral("readable"), readable},
        {QStringLiteral("error"), workbook.errorText()},
        {QStringLiteral("cells"), cells},
        {QStringLiteral("preview"), target.rows},
        {QStringLiteral("count"), text::realText(reading.questionCount)},
    };
    const QByteArray json = QJsonDocument(result).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, std::size_t(json.size()), stdout);
    return readable ? 0 : 1;
}
