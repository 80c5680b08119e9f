#pragma once
#include "notesstore.h"
#include "paper/paperstate.h"

#include <QWidget>

#include <optional>

namespace learningrecord {
struct Drawn;
}

class AppContext;
class QLabel;
class QLineEdit;
class QCloseEvent;
class QComboBox;

// Where every kind of run on the chosen bank starts: it draws the paper and opens ExamWindow on
// it, opens the browse window, resets the bank's wrong-answer counts, and exports the
// wrong-question book to a workbook. It shows the stars and today's review of the bank, starts a
// practice of either, and takes the exam's time limit.
//
// It always works on the bank it shows, and that is the current bank: the bank selection window
// stays usable beneath it and may pick another one. The window then shows the picked bank as
// soon as it is activated; a button pressed while it still showed the old one only brings it up
// to date and does nothing else, so no press acts on a bank the user did not see.
class PaperSetupWindow : public QWidget
{
    Q_OBJECT
public:
    explicit PaperSetupWindow(AppContext &context, QWidget *parent = nullptr);

    // Shows the bank's record count, wrong-question count, the user and the saved start question.
    void refreshPaperSetup();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // "参加考试" and "模拟练习": a paper drawn at random in the count box's size.
    void randomPaper(RunKind kind);
    void sequentialPractice();
    void wrongQuestionPractice();
    void resetWrongQuestions();
    void browse();
    void exportWrongQuestions();
    void showHistory();
    void starredPractice();
    void reviewPractice();
    // Shows the stars and today's review counts of the bank; false when the bank cannot be read.
    void showLearningCounts(bool opened);
    // Fills the chapter combo from the bank, on the chapter last chosen; hidden without chapters.
    void showChapters(bool opened);
    // The chosen chapter's records, read again from the bank.
    void loadChapterRecords();
    // The combo's chapter: its name, empty for the whole bank.
    QString chosenChapter() const;
    // The records the exam, mock practice and today's study keep to: a chapter's, or nullptr for
    // the whole bank.
    const std::vector<int> *chapterScope() const;
    // How many questions they draw from: the chapter's, or the bank's.
    int questionsInScope();
    // A chapter picked in the combo: remembered, and the counts and the count box follow it.
    void chooseChapter();
    // The day's number of new questions the line counts with: the one typed, or the one
    // remembered while the typed one is out of range.
    int dailyNewShown() const;
    // Checks and remembers the typed 目标记忆率 as its field is left.
    void takeRetention();
    // The time limit typed for an exam: nullopt (after saying so) when it is out of range.
    std::optional<int> typedTimeLimit();

    // Shows the current bank when it is not the one on show; true when it had to.
    bool followCurrentBank();
    bool openBank();
    // Opens the bank the window shows, or tells the user why it cannot be opened.
    bool openBankOrSay();
    // What every button that acts on the bank does first: true when the bank on show is the
    // current one and open; otherwise the window has caught up with the current bank or said why
    // it cannot be opened, and the press does nothing more.
    bool readyToAct();
    void showWrongQuestionCount(std::optional<int> count);
    // Opens the run on the paper just drawn and its window.
    void openExam(PaperState paper);
    // Opens the run on the practice paper just drawn, or says why there is none: the draw's
    // error, or `nothingDrawn` when it found no question.
    void openPractice(PaperState paper, const learningrecord::Drawn &drawn, const QString &nothingDrawn);

    AppContext &m_context;
    QString m_bankPath; // the bank on show, and the one every button acts on
    QLabel *m_bankLabel;
    QLabel *m_wrongCountLabel;
    QLineEdit *m_countEdit;
    QLineEdit *m_startEdit;
    QLabel *m_starCountLabel;
    QLabel *m_reviewLabel;
    QLabel *m_forecastLabel;
    QLineEdit *m_timeLimitEdit;
    QLineEdit *m_dailyNewEdit;
    QLineEdit *m_retentionEdit;
    int m_retention = 0; // the percentage of 目标记忆率 last accepted (or saved) for the bank shown
    QLabel *m_chapterLabel;
    QComboBox *m_chapterCombo;
    std::vector<notesstore::ChapterCount> m_chapters;
    std::optional<std::vector<int>> m_chapterRecords; // the chosen chapter's; none for the whole bank
};
