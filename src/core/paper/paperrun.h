#pragma once
// The run of one paper, from opening to hand-in, in every kind of run (RunKind; what each kind
// shows and does is runrules' table). It owns the run's state: the paper with its answers and
// position, the clock and time limit, the ticks of the shown question, the feedback shown on it
// and its star; and it says what each press does. The set-up window draws a paper and opens the
// run on it; the exam window shows the run and forwards every press to it, whatever made the press
// (a button, a key, the wheel, the right button, the answer sheet's pick, the clock), so every way
// of pressing follows one set of rules; the answer sheet and the result window read it.
//
// Feedback (answer line, verdict, hints, count line, wrong-question buttons) belongs to the shown
// question only: every move to another question clears it.
//
// The run also keeps the bank's learning record: the first marking of each answered question in
// a practice kind of run, and every answered question of an exam when it is handed in, move that
// question's schedule; the star of the shown question is read and set here.
#include "fileops.h"
#include "paper/answerrules.h"
#include "paper/learningrecord.h"
#include "learningstore.h"
#include "paper/paperstate.h"
#include "paper/runrules.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QtCore/qnamespace.h>

#include <functional>
#include <optional>
#include <utility>

class BankStore;

class PaperRun
{
public:
    using Marking = runrules::Marking;
    using OptionFlags = answerrules::OptionFlags;

    // What a press changed beyond the feedback, so that a view redraws only that much.
    struct Change {
        bool shown = false;    // a question was shown (again): its texts, option boxes and ticks
        bool captured = false; // the shown answer was stored (also unchanged): the answer sheet follows
    };

    enum class Verdict { None, Right, Wrong };

    // Why the paper is handed in: the "交卷" button asks about unanswered questions first, the
    // end of a time limit does not.
    enum class HandInReason { Pressed, TimeUp };

    // What a press that writes the bank came to. NotWritten: the press does nothing there (its
    // button is not shown, or the bank no longer has the shown question's record). Failed: the
    // store refused the write (BankStore::lastErrorText says why).
    enum class WriteResult { Written, NotWritten, Failed };

    // Where a run's bank is, and the folder and user whose profile keeps its settings.
    struct Place {
        QString runDir;
        QString user;
        QString bankPath;
    };

    explicit PaperRun(BankStore &store);
    PaperRun(const PaperRun &) = delete;
    PaperRun &operator=(const PaperRun &) = delete;

    // The time the learning record is written at: the system's clock, or a test's.
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Starts a run on a drawn paper of the bank at place: the clock at zero, no feedback, a
    // resuming kind on the paper's start question (held within the paper), every other kind on
    // question 1.
    Change open(PaperState paper, Place place);
    // Ends the run as its window closes: a kind that saves its position saves where it stopped in
    // the user's profile. What that save came to (written when there was nothing to save); a second
    // call saves nothing.
    fileops::WriteResult close();

    // --- The run as it stands.
    RunKind kind() const { return m_paper.kind; }
    const runrules::Rules &rules() const { return runrules::of(kind()); }
    Marking marking() const { return rules().marking; }
    const PaperState &paper() const { return m_paper; }
    const ExamClock &clock() const { return m_clock; }
    const QString &bankPath() const { return m_place.bankPath; }
    int questionCount() const { return m_paper.questionCount; }
    int position() const { return m_paper.currentIndex; }
    // The stored answer of position k: answer letters, or "未作答" (also outside the paper).
    QString answerAt(int k) const;
    bool isAnswered(int k) const;

    // The shown question: its answer, its texts as the bank holds them (empty when the bank or
    // the record cannot be read), the option boxes it needs, the ticked boxes (a hidden box keeps
    // its tick) and the state of "全 选".
    QString answer() const { return answerAt(position()); }
    const QString &stem() const { return m_stem; }
    const QString &optionLines() const { return m_optionLines; }
    const OptionFlags &visibleOptions() const { return m_visible; }
    const OptionFlags &ticks() const { return m_ticks; }
    bool allSelected() const { return m_allSelected; }

    // The feedback on the shown question (never any in an exam): the correct-answer line, the
    // verdict with the boxes hinted in red, the count line (the wrong-answer count in practice,
    // the clock in an exam; empty when neither shows) and the wrong-question buttons.
    bool answerLineShown() const { return m_lineShown; }
    QString answerLine() const;
    Verdict verdict() const { return m_verdict; }
    const OptionFlags &hintedOptions() const { return m_hinted; }
    QString countLine() const;
    bool canAddToWrongBook() const { return m_addShown; }
    bool canRemoveFromWrongBook() const { return m_removeShown; }
    // The shown question's explanation line (explanation::lineOf) while it shows: in a run that
    // marks at once, from the moment the question is marked (or its answer shown) until the next
    // move; never in an exam, whose feedback waits for the result window. Empty otherwise, and for
    // a question without an explanation.
    QString explanationLine() const;
    // The shown question's wrong-answer count as last read from the bank (it is in the
    // wrong-question book above zero).
    int wrongCount() const { return m_wrongCount; }

    bool isHandedIn() const { return m_handedIn; }

    // The star of the shown question as the bank holds it, and whether it can be starred (its
    // record is in the bank).
    bool isStarred() const { return m_starred; }
    bool canStar() const { return m_canStar; }

    // The time limit of an exam as the paper held it when the run opened, in seconds; 0 when the
    // run has none (the clock counts up). With a limit the count line shows the time left from the
    // opening on, and in the last minutes it is short.
    int timeLimitSeconds() const { return m_timeLimitSeconds; }
    int secondsLeft() const;
    bool isTimeShort() const;
    bool isTimeUp() const;

    // What the user must be told about the learning record since the last call: why a marked
    // answer, a hand-in or a star could not be saved; empty when everything was. Nothing else of
    // the run is lost by such a failure. A run is told once: on storage that cannot be written
    // every answer would fail alike, so after the first failure (or the notice a run gets when it
    // opens on such storage, kReadOnlyStorage) the later ones are not told again.
    QString takeLearningFailure();
    static constexpr char16_t kReadOnlyStorage[] = u"该文件夹不能写入，本次练习的记录不会保存。";

    // --- Presses. Each does nothing where its rules say so, so whatever stands for a button (a
    // key, the wheel) calls the same press and needs no rules of its own.

    // The four navigation buttons, "第一题", "上一题", "下一题" and "最后一题". In an exam they
    // move; in the practice kinds of run a press on a question without its answer line marks it
    // (or reveals the answer), and the next press moves.
    Change first();
    Change previous();
    Change next();
    Change last();
    // A pick in the answer sheet: shows question k (1..N, nothing otherwise), a move like the
    // buttons' moves.
    Change jumpTo(int k);
    // Makes position k the shown question and shows it completely: the ticks restored from its
    // answer, its texts read, the answer stored again. Every move above is one of these.
    Change showQuestion(int k);

    // Answering: ticks or unticks one option box (A..G as 0..6; a box the question does not need
    // cannot be ticked), or copies "全 选" to every box the question needs. Either stores the
    // answer of the ticked boxes.
    Change toggleOption(int box);
    Change selectAll(bool ticked);

    // "添到错题库" raises the shown question's wrong-answer count in the bank by one, "去除错题库"
    // resets it to zero; either then shows the count the bank holds. Only while its button shows.
    // A count that cannot be read is not raised from 0: that fails like a refused write.
    WriteResult addToWrongBook();
    WriteResult removeFromWrongBook();

    // Stars or unstars the shown question in the bank ("收藏"); toggleStar turns it over.
    WriteResult setStarred(bool starred);
    WriteResult toggleStar() { return setStarred(!m_starred); }

    // "撤销" (Ctrl+Z): takes back the last marking of a run that marks at once. Its question is
    // shown again with the answer it was marked with and no marking, and its schedule and
    // wrong-answer count in the bank are what they were before it (a "添到错题库" since is taken
    // back with it), in one commit. One marking can be taken back, until the next one.
    bool canUndo() const { return m_undo.position > 0 && !m_handedIn; }
    struct UndoResult {
        Change change;
        WriteResult write = WriteResult::NotWritten; // Failed: the bank refused, nothing changed
    };
    UndoResult undo();

    // One second of the exam clock; the count line shows the clock from then on. A clock with a
    // time limit stops at the limit, and the paper is then due to go in unasked (TimeUp, until it
    // is handed in).
    enum class Tick { Running, TimeUp };
    Tick tickClock();

    // The keyboard: each key stands for a press above and does exactly what that press does.
    // A to G and 1 to 7 tick or untick an option box; Enter and Space "下一题", Backspace
    // "上一题", Home "第一题", End "最后一题", the arrow keys as ever (left and up back, right and
    // down on); "+" "添到错题库", "-" "去除错题库"; S the star; Ctrl+Z "撤销". Other keys held with
    // Ctrl, Alt or Meta stand for nothing.
    enum class Press {
        None, First, Previous, Next, Last, Option, AddToWrongBook, RemoveFromWrongBook, ToggleStar, Undo
    };
    struct KeyPress {
        Press press = Press::None;
        int box = -1; // the option box of Press::Option, A..G as 0..6
    };
    static KeyPress keyPress(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The mouse stands for presses too: a turn of the wheel by whole notches (angleDelta's y, 120
    // a notch) away from the user "下一题", towards the user "上一题", one press however far it
    // turned; the right button "下一题".
    static Press wheelPress(int angleDeltaY);
    static constexpr Press kRightButtonPress = Press::Next;
    // What a key press did: whether the key stands for a press at all, what it changed, and what
    // came of a write.
    struct KeyResult {
        bool handled = false;
        Change change;
        WriteResult write = WriteResult::NotWritten;
    };
    KeyResult pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Does the press, as its button would.
    KeyResult press(KeyPress press);

    // The question "交卷" asks before the paper goes in ("还有n道题没有做，是否交卷！", titled
    // answerrules::kHandInTitle), or empty: nothing is unanswered, or the reason asks nothing.
    QString handInQuestion(HandInReason reason) const;
    // Hands the paper in, once: records it in the bank's score history and, for an exam, its
    // answers in the learning record, in one commit. False when that could not be written (the
    // store says why) and nothing of it was; the paper counts as handed in regardless. A second
    // call does nothing.
    bool handIn();

private:
    bool inPaper(int k) const;
    // Selects the shown question's record in the bank; false when the bank cannot be opened or
    // no longer has that record.
    bool selectShownRecord();
    void readQuestion();
    void restoreTicks();
    Change capture();
    Change showAndClear(int k);
    void clearFeedback();
    enum class Mark { Reveal, Plain, WithHints };
    void giveFeedback(Mark mark);
    WriteResult writeWrongCount(bool raise);
    void readStar();
    void gradeShownAnswer();
    // The answered questions no marking has graded in this run, with whether each is right.
    std::vector<learningrecord::Answer> ungradedAnswers() const;
    QDateTime now() const;

    BankStore &m_store;
    Place m_place;
    PaperState m_paper;
    ExamClock m_clock;
    bool m_closed = false;

    QString m_stem;
    QString m_optionLines;
    OptionFlags m_visible{};
    OptionFlags m_ticks{};
    bool m_allSelected = false;

    enum class CountLine { Empty, WrongCount, Clock };
    bool m_lineShown = false;
    Verdict m_verdict = Verdict::None;
    OptionFlags m_hinted{};
    CountLine m_countLine = CountLine::Empty;
    int m_wrongCount = 0;
    QString m_explanationLine; // read as the feedback is given
    bool m_addShown = false;
    bool m_removeShown = false;

    bool m_handedIn = false;
    int m_timeLimitSeconds = 0;

    bool m_starred = false;
    bool m_canStar = false;
    // Positions whose marking has moved their schedule in this run: only the first counts.
    QSet<int> m_graded;
    // What the last marking found, to take it back.
    struct MarkingUndo {
        int position = 0; // 0: nothing to take back
        int record = 0;
        QString answer;
        bool graded = false; // the marking moved the schedule
        bool logged = false; // and was written, with its entry in the review log
        std::optional<learningstore::Row> schedule;
        qint32 wrongCount = 0;
    };
    MarkingUndo m_undo;
    void rememberMarking(qint32 wrongCount);
    // The schedule this run's markings are made with (the bank's fitted parameters, the paper's
    // desired retention); read at the run's first marking.
    std::optional<learning::SchedulerSettings> m_schedule;
    const learning::SchedulerSettings &schedule();
    QString m_learningFailure;
    bool m_failureTold = false; // this run has told a failure already
    std::function<QDateTime()> m_now;
};
