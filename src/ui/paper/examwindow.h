#pragma once
// The window in which a paper is worked through, one question at a time, in every kind of run:
// an exam (a running clock, hand-in), practice (marking on demand, with red hints) and sequential
// practice (the whole bank in order, resumed where it stopped). It shows a PaperRun, which holds
// the run's state and rules, and forwards every press to it: the buttons, the keys, the wheel,
// the right button, the "收藏" box, the answer sheet's pick and the clock. An exam with a time
// limit counts down and is handed in when the time is up.
#include "paper/paperrun.h"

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
    // Shows the program's run (AppContext::run), which the caller has opened on its paper.
    explicit ExamWindow(AppContext &context, QWidget *parent = nullptr);

    // The run on show (the answer sheet lists it).
    const PaperRun &run() const { return m_run; }

    // Makes question k the shown question and shows it completely: ticks, texts, answer.
    void showQuestion(int k);
    // A pick in the answer sheet: shows question k as a move does, and comes to the front.
    void jumpToQuestion(int k);
    // One second of the exam clock; at the end of a time limit the paper goes in, as "交卷"
    // would after "是".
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

    // Brings the controls up to date with the run after a press that changed this much: the
    // question's texts when one was shown, always the ticks, the answer and the feedback.
    void follow(PaperRun::Change change = {});
    void showQuestionTexts();
    // Gives the stem and the option lines their share of the band between them by their texts.
    void shareTextBand();
    void showFeedback();

    void firstPressed() { follow(m_run.first()); }
    void previousPressed() { follow(m_run.previous()); }
    void nextPressed() { follow(m_run.next()); }
    void lastPressed() { follow(m_run.last()); }
    void optionClicked(int box) { follow(m_run.toggleOption(box)); }
    void selectAllClicked(bool checked) { follow(m_run.selectAll(checked)); }
    void addToWrongBank() { wrongBookWritten(m_run.addToWrongBook()); }
    void removeFromWrongBank() { wrongBookWritten(m_run.removeFromWrongBook()); }
    // Shows the count the bank holds after a wrong-question press, and tells a refused write.
    void wrongBookWritten(PaperRun::WriteResult written);
    void starClicked(bool checked);
    void undoPressed() { undone(m_run.undo()); }
    // Shows the question a "撤销" brought back, or tells why the bank refused it.
    void undone(const PaperRun::UndoResult &result);
    // Tells the user what of the learning record could not be saved.
    void tellLearningFailure();
    // Tells the user a write did not reach the disk: the message, and the reason on a line of its own.
    void tellWriteFailed(const QString &message, const QString &reason);
    void handIn(PaperRun::HandInReason reason);
    void handInPressed() { handIn(PaperRun::HandInReason::Pressed); }

    // A key that stands for a press does it; true when the key was the window's.
    bool handleKey(QKeyEvent *event);
    // What the wheel or the right button stands for.
    void pointerPressed(PaperRun::Press press) { follow(m_run.press({press}).change); }

    AppContext &m_context;
    PaperRun &m_run; // the program's run, opened on its paper before the window opens
    bool m_closing = false;

    std::array<QCheckBox *, answerrules::kOptionCount> m_options{};
    QCheckBox *m_selectAll = nullptr;
    QPushButton *m_undo = nullptr;        // 按钮_撤销
    QLabel *m_position = nullptr;         // 标签8
    QLabel *m_size = nullptr;             // 标签7
    QLabel *m_answer = nullptr;           // 标签11
    QLabel *m_answerLine = nullptr;       // 标签3
    QLabel *m_verdict = nullptr;          // 标签5
    QLabel *m_countLine = nullptr;        // 标签4
    TextView *m_stem = nullptr;           // 标签1
    TextView *m_optionLines = nullptr;    // 标签9
    TextView *m_explanation = nullptr;    // 标签_解析
    QPushButton *m_addWrong = nullptr;    // 按钮3
    QPushButton *m_removeWrong = nullptr; // 按钮8
    QCheckBox *m_star = nullptr;          // 选择框9, "收藏"
    QTimer *m_clock = nullptr;            // 时钟1
};
