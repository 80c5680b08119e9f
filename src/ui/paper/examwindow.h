#pragma once
// The window in which a paper is worked through, one question at a time, in every kind of run:
// an exam (a running clock, hand-in), practice (marking on demand, with red hints) and sequential
// practice (the whole bank in order, resumed where it stopped). The paper itself lives in
// AppState::paper; the rules applied to it live in answerrules.
#include "paper/answerrules.h"

#include <QWidget>

#include <array>

class AppContext;
class QCheckBox;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QPushButton;
class QTimer;
class QWheelEvent;
class TextView;

class ExamWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ExamWindow(AppContext &context, QWidget *parent = nullptr);

    // Makes question k the shown question and shows it completely: ticks, texts, answer.
    void showQuestion(int k);
    // Brings the practice feedback of the shown question back to hidden.
    void clearFeedback();
    // Stores the ticked boxes as the answer of the shown question.
    void captureAnswer();
    // A pick in the answer sheet: shows question k as a move does, and comes to the front.
    void jumpToQuestion(int k);
    // One second of the exam clock.
    void tickClock();

Q_SIGNALS:
    // The shown question's answer was stored (the answer sheet follows it).
    void answerCaptured();
    // The run ended: the window is closing, its answer sheet closed (the paper set-up beneath
    // shows the bank again).
    void runEnded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void openPaper();

    // Selects the bank record of the shown question; false when the bank cannot be opened.
    bool selectShownRecord();
    // Tells the user a write did not reach the disk: the message, and the reason on a line of its own.
    void tellWriteFailed(const QString &message, const QString &reason);
    void restoreAnswerMarks();
    void fillQuestionTexts();
    bool isUnanswered() const;
    bool answerLineShown() const;

    // Practice feedback on the shown question: the answer line, the count line and the
    // wrong-question buttons, with a verdict (and red hints) or without one.
    enum class Verdict { None, Plain, WithHints };
    void giveFeedback(Verdict verdict);
    void revealAnswer() { giveFeedback(Verdict::None); }
    void markAnswer(bool withHints) { giveFeedback(withHints ? Verdict::WithHints : Verdict::Plain); }
    void showAnswerLine();

    void firstPressed();
    void previousPressed();
    void nextPressed();
    void lastPressed();
    void selectAllClicked(bool checked);
    void addToWrongBank();
    void removeFromWrongBank();
    void handIn();

    bool handleNavigationKey(int key);
    answerrules::RunMode mode() const;
    QString shownCorrectAnswer() const;

    AppContext &m_context;
    bool m_closing = false;

    std::array<QCheckBox *, answerrules::kOptionCount> m_options{};
    QCheckBox *m_selectAll = nullptr;
    QLabel *m_position = nullptr;         // 标签8
    QLabel *m_size = nullptr;             // 标签7
    QLabel *m_answer = nullptr;           // 标签11
    QLabel *m_answerLine = nullptr;       // 标签3
    QLabel *m_verdict = nullptr;          // 标签5
    QLabel *m_countLine = nullptr;        // 标签4
    TextView *m_stem = nullptr;           // 标签1
    TextView *m_optionLines = nullptr;    // 标签9
    QPushButton *m_addWrong = nullptr;    // 按钮3
    QPushButton *m_removeWrong = nullptr; // 按钮8
    QTimer *m_clock = nullptr;            // 时钟1
};
