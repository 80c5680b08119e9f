// tessary-preview FILE
//
// Prints, as one JSON object, what the import reads from a workbook:
//   {"readable": true|false, "error": "...", "layout": "...", "cells": [[A, B], ...],
//    "preview": [[A, B], ...], "count": "x", "message": "..."}
// layout is "fixed" (two rows per question) or the line that names the one-row layout's columns;
// cells are, in the fixed layout, the A and B texts of the sheet rows from 2 up to (not including)
// the first blank row; preview the rows the import window would show, count the number of
// questions and message the count message. A workbook whose preview passes the reading's text
// bound is not readable, with no cells.
// Exit status: 0 readable, 1 not readable, 2 wrong use.
#include "import/onerowlayout.h"
#include "previewreading.h"
#include "workbook.h"
#include "textrules.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <vector>

namespace {

// Keeps the texts as the reading gives them (shared, like the import window's list); they become
// JSON only once the reading has finished within its bound.
class CollectingTarget : public PreviewTarget
{
public:
    int insertRow() override
    {
        rows.push_back(QStringList{QString(), QString()});
        return int(rows.size() - 1);
    }
    // A question's explanation and chapter come beside its stem and answer (previewcolumn).
    void setCellText(int row, int column, QString text) override
    {
        QStringList &cells = rows[std::size_t(row)];
        while (cells.size() <= column)
            cells.append(QString());
        cells[column] = std::move(text);
    }
    std::vector<QStringList> rows;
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
    bool readable = workbook.open(args.at(1));
    QString error = workbook.errorText();

    CollectingTarget target;
    QJsonArray cells;
    QString layout = QStringLiteral("fixed");
    QString count;
    QString message;
    bool tooLarge = false;
    onerow::WorkbookSheets sheets(workbook);
    const onerow::LayoutChoice choice = onerow::chooseLayout(sheets);
    if (choice.oneRow) {
        const onerow::Reading reading = onerow::readPreviewRows(sheets, choice, target);
        tooLarge = reading.tooLarge;
        layout = reading.mappingLine;
        count = QString::number(reading.questionCount);
        message = onerow::countMessage(reading);
    } else {
        const PreviewReading reading = readPreview(workbook, target);
        tooLarge = reading.tooLarge;
        count = text::realText(reading.questionCount);
        message = countMessage(reading.questionCount);
        if (!tooLarge)
            for (int row = 2; row < reading.blankRow; ++row)
                cells.append(QJsonArray{workbook.cell(row, 1), workbook.cell(row, 2)});
    }
    QJsonArray preview;
    if (tooLarge) {
        readable = false;
        error = Workbook::errorText(WorkbookError::TooLarge);
        cells = QJsonArray();
    } else {
        for (const QStringList &row : target.rows)
            preview.append(QJsonArray::fromStringList(row));
    }

    const QJsonObject result{
        {QStringLiteral("readable"), readable},
        {QStringLiteral("error"), error},
        {QStringLiteral("layout"), layout},
        {QStringLiteral("cells"), cells},
        {QStringLiteral("preview"), preview},
        {QStringLiteral("count"), count},
        {QStringLiteral("message"), readable ? message : QString()},
    };
    const QByteArray json = QJsonDocument(result).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, std::size_t(json.size()), stdout);
    return readable ? 0 : 1;
}
