#pragma once
#include <QWidget>

class AppContext;
class QLabel;
class QLineEdit;
class QCloseEvent;

// Where every kind of run on the chosen bank starts: it draws the paper and opens ExamWindow on
// it, opens the browse window, and resets the bank's wrong-answer counts.
class PaperSetupWindow : public QWidget
{
    Q_OBJECT
public:
    explicit PaperSetupWindow(AppContext &context, QWidget *parent = nullptr);

    // Shows the bank's record count, wrong-question count, the user and the saved start question.
    void refreshPaperSetup();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // "参加考试"; also the draw behind "模拟练习" and "顺序练习". False when nothing was drawn.
    bool drawPaper();
    void mockPractice();
    void sequentialPractice();
    void wrongQuestionPractice();
    void resetWrongQuestions();
    void browse();

    bool openBank();
    void showWrongQuestionCount(int count);
    void openExam();

    AppContext &m_context;
    QLabel *m_wrongCountLabel;
    QLineEdit *m_countEdit;
    QLineEdit *m_startEdit;
};
