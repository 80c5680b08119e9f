/*
 * Walks the first sheet from row 2 down. It copies each non-blank A into a new preview row, B into
 * the latest row's answer, and D, when D1 says 解析, as its explanation, stopping at a row where
 * both A and B are blank. A running size of the texts bounds the reading. The message helpers
 * build the texts shown for a failed open and for the question count.
 */
#include "previewreading.h"

#include "textrules.h"
#include "workbook.h"

#include <QElapsedTimer>

namespace {
constexpr qint64 kEventIntervalMs = 30;
}

PreviewReading readPreview(const Workbook &workbook, PreviewTarget &target,
                           const std::function<void(int rowsRead)> &letEventsThrough, qint64 maxTextBytes)
{
    PreviewReading result;
    qint64 textBytes = 0;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    if (letEventsThrough)
        letEventsThrough(0);

    int lastInserted = -1; // no preview row yet: a B-only row writes into nothing
    // Without that title, D is no part of the layout and is not read.
    const bool readsExplanations = text::removeSpaces(workbook.shownText(0, 1, 4)) == QStringView(kExplanationTitle);
    // Row 1 holds titles.
    int r = 2;
    for (;; ++r) {
        if (letEventsThrough && sinceEvents.elapsed() >= kEventIntervalMs) {
            // At r = 10, rows 2 to 9 are done, so 8 is reported.
            letEventsThrough(r - 2);
            sinceEvents.restart();
        }
        // The texts move into the preview once looked at.
        QString a = workbook.cell(r, 1);
        QString b = workbook.cell(r, 2);
        // Each QChar takes two bytes: a 10-character A and a 5-character B add 30.
        textBytes += (qint64(a.size()) + qint64(b.size())) * qint64(sizeof(QChar));
        // The bound is checked before this row writes anything, so the row that crosses it is not
        // added.
        if (textBytes > maxTextBytes) {
            result.tooLarge = true;
            break;
        }
        const bool blankA = text::isBlank(a);
        if (!blankA) {
            lastInserted = target.insertRow();
            target.setCellText(lastInserted, previewcolumn::text, std::move(a));
            if (readsExplanations) {
                QString d = workbook.shownText(0, r, 4);
                textBytes += qint64(d.size()) * qint64(sizeof(QChar));
                if (!text::isBlank(d))
                    target.setCellText(lastInserted, previewcolumn::explanation, std::move(d));
            }
        }
        if (blankA && text::isBlank(b))
            break; // the blank row that ends the bank
        // A B-only row replaces the answer already set in the last preview row.
        if (lastInserted >= 0)
            target.setCellText(lastInserted, previewcolumn::answer, std::move(b));
    }
    result.blankRow = r;
    // A blank row 12 gives 12 / 2 - 1 = 5; an odd row such as 13 gives 5.5.
    result.questionCount = double(r) / 2.0 - 1.0;
    return result;
}

QString openFailedMessage(WorkbookError error)
{
    return QStringLiteral("Excel 打开失败！\r\n") + Workbook::errorText(error);
}

QString countMessage(double questionCount)
{
    return QStringLiteral("Excel 打开成功！含") + text::realText(questionCount) + QStringLiteral("道题");
}
