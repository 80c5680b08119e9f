#pragma once
// The whole running paper at a glance: every question with its stem and the answer given so
// far, as the run shows them. A double click takes ExamWindow to that question and closes the
// sheet.
#include "paper/recordtexts.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class AppContext;
class PaperRun;
class ReportList;

class AnswerSheetWindow : public QWidget
{
    Q_OBJECT
public:
    // Lists the run, which must last while the sheet is open (ExamWindow closes its sheet as it
    // closes).
    AnswerSheetWindow(AppContext &context, const PaperRun &run, QWidget *parent = nullptr);

    // Brings the list up to date with the run; a selection made in the list is gone afterwards.
    void fillAnswerSheet();
    // What a double click does: ExamWindow shows the selected question, the sheet closes.
    // Nothing without a selection.
    void jumpToSelected();

Q_SIGNALS:
    // Paper position k was picked in the list (ExamWindow shows it); the sheet closes after.
    void questionPicked(int k);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool showsSameQuestions() const;
    void rebuild();

    AppContext &m_context;
    const PaperRun &m_run;
    ReportList *m_list = nullptr;
    // What the list was built from. The stems of a running paper never change, so a refill only
    // has to touch the answers that did. The stems are read as their rows come into view.
    QString m_bankPath;
    std::vector<int> m_records;
    std::optional<RecordTexts> m_stems;
    std::vector<QString> m_answers;
};
