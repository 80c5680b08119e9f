#pragma once
// Grades a handed-in paper: every question with the user's answer, the stored answer and a mark,
// the score line above, one question in full below, and "添加错题库" for the wrongly answered.
#include <QWidget>

class AppContext;
class QLabel;
class QPushButton;
class ReportList;
class TextView;

class ResultWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ResultWindow(AppContext &context, QWidget *parent = nullptr);

    // Raises the wrong-answer count of every answered-and-wrong question by one ("添加错题库").
    void addWrongAnswers();
    // Shows the selected question in full; nothing without a selection.
    void showDetail();

private:
    void fill();
    // Opens the paper's bank; false when it cannot be opened (nothing is then read or written,
    // so no other bank is touched by mistake).
    bool openPaperBank();

    AppContext &m_context;
    QLabel *m_score = nullptr;
    QPushButton *m_addWrong = nullptr;
    ReportList *m_table = nullptr;
    TextView *m_detail = nullptr;
};
