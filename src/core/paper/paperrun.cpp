#include "paperrun.h"

#include "paper/explanation.h"
#include "paper/grading.h"
#include "paper/learningrecord.h"
#include "banksettings.h"
#include "bankstore.h"
#include "textrules.h"

#include <algorithm>
#include <utility>

PaperRun::PaperRun(BankStore &store) : m_store(store) {}

PaperRun::Change PaperRun::open(PaperState paper, Place place)
{
    m_paper = std::move(paper);
    m_place = std::move(place);
    m_clock = ExamClock();
    clearFeedback();
    m_handedIn = false;
    m_closed = false;
    m_graded.clear();
    m_undo = MarkingUndo();
    m_schedule.reset();
    m_learningFailure.clear();
    m_failureTold = false;
    // Storage that cannot be written is said once, as the run starts, not at every answer.
    const fileops::StorageCause storage = fileops::diagnoseWrite(bankPath());
    if (storage == fileops::StorageCause::FolderNotWritable || storage == fileops::StorageCause::FileNotWritable)
        m_learningFailure = QString::fromUtf16(kReadOnlyStorage);
    // Only a run with the clock keeps time against a limit, the one it was started with.
    m_timeLimitSeconds = rules().clock ? std::max(m_paper.timeLimitMinutes, 0) * 60 : 0;
    // A resuming run starts at its start question; the set-up window keeps it within the paper,
    // and it is held there again so no read can fall outside the arrays.
    if (rules().resumes)
        m_paper.currentIndex = std::clamp(m_paper.currentIndex, 1, std::max(m_paper.questionCount, 1));
    else
        m_paper.currentIndex = 1;
    // A fresh paper has nothing ticked and nothing answered; nothing is stored on opening.
    m_allSelected = false;
    m_ticks = answerrules::ticksFor(answer());
    readQuestion();
    // A limit's clock shows the whole time left before its first second has passed.
    if (timeLimitSeconds() > 0)
        m_countLine = CountLine::Clock;
    return {true, false};
}

fileops::WriteResult PaperRun::close()
{
    if (std::exchange(m_closed, true) || !rules().savesPosition)
        return {true, fileops::StorageCause::None}; // nothing needed saving
    return banksettings::saveStartQuestion(m_place.runDir, m_place.user, bankPath(), answerrules::stoppingPoint(m_paper));
}

QDateTime PaperRun::now() const { return m_now ? m_now() : QDateTime::currentDateTime(); }

QString PaperRun::takeLearningFailure()
{
    QString failure = std::exchange(m_learningFailure, QString());
    if (failure.isEmpty() || std::exchange(m_failureTold, true))
        return QString();
    return failure;
}

QString PaperRun::answerAt(int k) const
{
    // The answer sheet asks for every position after every tick: no text is made for a
    // position the paper has.
    const OneBasedArray<QString> &answers = m_paper.userAnswers;
    return answers.contains(k) ? answers[k] : QString::fromUtf16(kUnanswered);
}

bool PaperRun::isAnswered(int k) const { return grading::isAnswered(answerAt(k)); }

bool PaperRun::inPaper(int k) const
{
    return k <= m_paper.questionCount && m_paper.userAnswers.contains(k);
}

bool PaperRun::selectShownRecord()
{
    // Other windows may have made another bank current, or moved this one's record.
    if (!m_store.openBank(bankPath()))
        return false;
    // A record the bank no longer has (it was imported anew with fewer questions) is not shown
    // as, or written into, whichever record the store would clamp to.
    const int record = m_paper.questionRecords.value(position());
    if (record < 1 || record > m_store.recordCount())
        return false;
    m_store.goToRecord(record);
    return true;
}

void PaperRun::readQuestion()
{
    m_stem.clear();
    m_optionLines.clear();
    if (selectShownRecord()) {
        m_stem = m_store.readField(QString::fromUtf16(bankfield::stem)).toText();
        m_optionLines = m_store.readField(QString::fromUtf16(bankfield::options)).toText();
    }
    m_visible = answerrules::visibleOptions(m_optionLines);
    readStar();
}

void PaperRun::readStar()
{
    m_starred = false;
    m_canStar = selectShownRecord();
    if (!m_canStar)
        return;
    // A star that cannot be read shows as none; starring it then says why it cannot be saved.
    m_starred = learningrecord::isStarred(m_store, m_paper.questionRecords.value(position())).value_or(false);
}

PaperRun::WriteResult PaperRun::setStarred(bool starred)
{
    if (!selectShownRecord())
        return WriteResult::NotWritten;
    const int record = m_paper.questionRecords.value(position());
    const learningrecord::Saved saved = learningrecord::setStarred(m_store, record, starred);
    if (!saved) {
        m_learningFailure = saved.message;
        readStar(); // what the bank still holds
        return WriteResult::Failed;
    }
    m_starred = starred;
    return WriteResult::Written;
}

void PaperRun::gradeShownAnswer()
{
    // An unanswered question is not graded, and a question marked again in the same run (the
    // answer changed after its verdict, or the last question pressed on) keeps its first grade.
    const int k = position();
    if (!isAnswered(k) || m_graded.contains(k) || !selectShownRecord())
        return;
    m_graded.insert(k);
    const bool right = answerrules::isCorrect(answer(), m_paper.correctAnswers.value(k));
    const learningrecord::Saved saved =
        learningrecord::recordAnswer(m_store, m_paper.questionRecords.value(k), right, now(), schedule());
    if (!saved)
        m_learningFailure = saved.message;
    // Only a marking that was written has a log entry to take back with it.
    if (m_undo.position == k)
        m_undo.logged = bool(saved);
}

const learning::SchedulerSettings &PaperRun::schedule()
{
    // Read once per run, when its first marking needs it (the bank is open then): a refit that
    // lands during the run is taken by the next one.
    if (!m_schedule)
        m_schedule = learningrecord::scheduleOf(m_store, m_paper.desiredRetention);
    return *m_schedule;
}

void PaperRun::restoreTicks()
{
    if (!inPaper(position()))
        return;
    m_allSelected = false;
    m_ticks = answerrules::ticksFor(answer());
}

PaperRun::Change PaperRun::capture()
{
    if (!inPaper(position()))
        return {};
    m_paper.userAnswers[position()] = answerrules::answerLetters(m_ticks);
    return {false, true};
}

PaperRun::Change PaperRun::showQuestion(int k)
{
    m_paper.currentIndex = k;
    restoreTicks();
    readQuestion();
    // Writes the restored answer back unchanged.
    return {true, capture().captured};
}

PaperRun::Change PaperRun::showAndClear(int k)
{
    const Change change = showQuestion(k);
    clearFeedback();
    return change;
}

PaperRun::Change PaperRun::toggleOption(int box)
{
    if (box < 0 || box >= answerrules::kOptionCount || !m_visible[std::size_t(box)])
        return {};
    m_ticks[std::size_t(box)] = !m_ticks[std::size_t(box)];
    return capture();
}

PaperRun::Change PaperRun::selectAll(bool ticked)
{
    m_allSelected = ticked;
    // Hidden boxes are left alone.
    for (std::size_t box = 0; box < m_ticks.size(); ++box)
        if (m_visible[box])
            m_ticks[box] = ticked;
    return capture();
}

QString PaperRun::answerLine() const
{
    return answerrules::answerLine(m_paper.correctAnswers.value(position()));
}

QString PaperRun::explanationLine() const
{
    // An exam gives no feedback before it goes in, and after that its result window shows it.
    return m_lineShown && marking() != Marking::AtHandIn ? m_explanationLine : QString();
}

QString PaperRun::countLine() const
{
    switch (m_countLine) {
    case CountLine::WrongCount:
        return answerrules::wrongCountLine(m_wrongCount);
    case CountLine::Clock:
        return timeLimitSeconds() > 0 ? answerrules::timeLeftText(secondsLeft()) : answerrules::clockText(m_clock);
    case CountLine::Empty:
        break;
    }
    return QString();
}

void PaperRun::clearFeedback()
{
    m_lineShown = false;
    m_countLine = CountLine::Empty;
    m_addShown = false;
    m_removeShown = false;
    m_verdict = Verdict::None;
    m_hinted = {};
    m_explanationLine.clear();
}

void PaperRun::giveFeedback(Mark mark)
{
    const QString correct = m_paper.correctAnswers.value(position());
    const bool selected = selectShownRecord();
    const FieldValue count =
        selected ? m_store.readField(QString::fromUtf16(bankfield::wrongCount)) : FieldValue(qint32(0));
    m_wrongCount = count.toInt();
    m_countLine = CountLine::WrongCount;

    // Revealing leaves a verdict already shown as it is.
    if (mark != Mark::Reveal) {
        rememberMarking(qint32(m_wrongCount));
        gradeShownAnswer();
        if (answerrules::isCorrect(answer(), correct)) {
            m_verdict = Verdict::Right;
        } else {
            m_verdict = Verdict::Wrong;
            if (mark == Mark::WithHints) {
                const OptionFlags hinted = answerrules::hintedOptions(correct);
                for (std::size_t box = 0; box < m_hinted.size(); ++box)
                    m_hinted[box] = m_hinted[box] || hinted[box];
            }
        }
    }

    m_lineShown = true;
    if (selected)
        m_explanationLine = explanation::lineOf(m_store, m_store.currentRecord());
    m_addShown = true;
    // Once shown, "去除错题库" stays until the feedback is cleared, whatever the count.
    if (text::isAboveZero(count.toReal()))
        m_removeShown = true;
}

// The navigation presses. Each first honours the rules that make it do nothing; in the practice
// kinds of run a press on a question whose answer line is hidden marks it, the next press moves.

PaperRun::Change PaperRun::first()
{
    switch (marking()) {
    case Marking::AtHandIn:
        return showQuestion(1);
    case Marking::Sequential:
        return showQuestion(position()); // re-shown in place, feedback kept
    case Marking::OnDemand:
        if (!m_lineShown) {
            giveFeedback(Mark::Reveal);
            return {};
        }
        return showAndClear(1);
    }
    return {};
}

PaperRun::Change PaperRun::previous()
{
    const int i = position();
    if (i <= 1)
        return {};
    const Marking runMarking = marking();
    if (runMarking == Marking::AtHandIn)
        return showQuestion(i - 1);
    if (m_lineShown)
        return showAndClear(i - 1);
    if (runMarking == Marking::OnDemand && !isAnswered(i))
        giveFeedback(Mark::Reveal); // practice gives an unanswered question no verdict
    else
        giveFeedback(Mark::WithHints);
    return {};
}

PaperRun::Change PaperRun::next()
{
    const int n = questionCount();
    const int i = position();
    if (i > n || !isAnswered(i))
        return {};
    const Marking runMarking = marking();
    if (runMarking == Marking::AtHandIn)
        return showQuestion(std::min(i + 1, n));
    // The last question is marked like every other; marked, it keeps its marking, as there is no
    // question to move on to.
    if (m_lineShown)
        return i < n ? showAndClear(i + 1) : Change{};
    giveFeedback(runMarking == Marking::Sequential ? Mark::WithHints : Mark::Plain);
    return {};
}

PaperRun::Change PaperRun::last()
{
    // A move like any other: the last question shows unmarked, its answer not given away.
    return marking() == Marking::AtHandIn ? showQuestion(questionCount()) : showAndClear(questionCount());
}

PaperRun::Change PaperRun::jumpTo(int k)
{
    if (k < 1 || k > questionCount())
        return {};
    return marking() == Marking::AtHandIn ? showQuestion(k) : showAndClear(k);
}

void PaperRun::rememberMarking(qint32 wrongCount)
{
    m_undo = MarkingUndo();
    const int k = position();
    std::optional<learningstore::Row> schedule;
    // A record that cannot be read back cannot be put back either: such a marking stays.
    if (!selectShownRecord() || !learningstore::readOne(m_store, m_paper.questionRecords.value(k), schedule))
        return;
    m_undo = {k, m_paper.questionRecords.value(k), answer(), isAnswered(k) && !m_graded.contains(k), false,
              schedule, wrongCount};
}

PaperRun::UndoResult PaperRun::undo()
{
    if (!canUndo() || !m_store.openBank(bankPath()))
        return {};
    const MarkingUndo taken = m_undo;
    if (taken.record > m_store.recordCount())
        return {};
    {
        BankStore::Batch batch(m_store);
        const QString field = QString::fromUtf16(bankfield::wrongCount);
        const bool restored = batch.isActive() && learningstore::restore(m_store, taken.record, taken.schedule, taken.logged)
                              && m_store.goToRecord(taken.record)
                              && (m_store.readField(field).toInt() == taken.wrongCount
                                  || m_store.writeField(field, taken.wrongCount))
                              && batch.commit();
        if (!restored)
            return {{}, WriteResult::Failed};
    }
    m_undo = MarkingUndo();
    if (taken.graded)
        m_graded.remove(taken.position);
    if (inPaper(taken.position))
        m_paper.userAnswers[taken.position] = taken.answer;
    return {showAndClear(taken.position), WriteResult::Written};
}

PaperRun::WriteResult PaperRun::writeWrongCount(bool raise)
{
    if (!selectShownRecord())
        return WriteResult::NotWritten;
    const QString field = QString::fromUtf16(bankfield::wrongCount);
    // A refused write leaves the count line as it was.
    if (!(raise ? grading::raiseCurrentWrongCount(m_store) : m_store.writeField(field, qint32(0))))
        return WriteResult::Failed;
    // What the bank holds now, read back rather than assumed.
    m_wrongCount = m_store.readField(field).toInt();
    m_countLine = CountLine::WrongCount;
    return WriteResult::Written;
}

PaperRun::WriteResult PaperRun::addToWrongBook()
{
    return m_addShown ? writeWrongCount(true) : WriteResult::NotWritten;
}

PaperRun::WriteResult PaperRun::removeFromWrongBook()
{
    return m_removeShown ? writeWrongCount(false) : WriteResult::NotWritten;
}

int PaperRun::secondsLeft() const
{
    return std::max(timeLimitSeconds() - answerrules::elapsedSeconds(m_clock), 0);
}

bool PaperRun::isTimeShort() const { return timeLimitSeconds() > 0 && secondsLeft() <= answerrules::kShortTimeSeconds; }

bool PaperRun::isTimeUp() const { return timeLimitSeconds() > 0 && secondsLeft() == 0; }

PaperRun::Tick PaperRun::tickClock()
{
    if (!isTimeUp()) {
        answerrules::advanceClock(m_clock);
        m_countLine = CountLine::Clock;
    }
    return isTimeUp() && !isHandedIn() ? Tick::TimeUp : Tick::Running;
}

QString PaperRun::handInQuestion(HandInReason reason) const
{
    if (reason == HandInReason::TimeUp)
        return QString();
    const int unanswered = answerrules::unansweredCount(m_paper);
    return unanswered > 0 ? answerrules::handInQuestion(unanswered) : QString();
}

bool PaperRun::handIn()
{
    if (std::exchange(m_handedIn, true))
        return true;
    if (!m_store.openBank(bankPath()))
        return false;
    // What a hand-in writes lands in one commit or not at all: a schedule moved without its
    // history entry (or the other way round) would be a hand-in half recorded.
    BankStore::Batch batch(m_store);
    if (!batch.isActive())
        return false;
    // Answers graded at hand-in move their schedules before the history entry is made, so the
    // entry counts the questions mastered with this paper; the other kinds graded each answer as
    // it was marked. A failure rolls the batch back; the store's reason tells the caller why
    // nothing was recorded.
    const QDateTime when = now();
    if (rules().learning == runrules::LearningUpdate::AtHandIn) {
        if (!learningrecord::recordHandIn(m_store, m_paper, when, schedule()))
            return false;
    } else if (!learningrecord::recordAnswers(m_store, ungradedAnswers(), when, schedule())) {
        // An answer never marked (the shown one, or one left by a jump) still counts, once.
        return false;
    }
    return grading::recordHandIn(m_store, m_paper, m_clock, when) && batch.commit();
}

std::vector<learningrecord::Answer> PaperRun::ungradedAnswers() const
{
    std::vector<learningrecord::Answer> answers;
    for (int k = 1; k <= questionCount(); ++k) {
        const int record = m_paper.questionRecords.value(k);
        if (isAnswered(k) && !m_graded.contains(k) && record >= 1)
            answers.push_back({record, answerrules::isCorrect(answerAt(k), m_paper.correctAnswers.value(k))});
    }
    return answers;
}

PaperRun::KeyPress PaperRun::keyPress(int key, Qt::KeyboardModifiers modifiers)
{
    // Shift is how some keyboards type "+"; the number pad counts as the row of digits.
    if (key == Qt::Key_Z && (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier)
        return {Press::Undo};
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    if (key >= Qt::Key_A && key <= Qt::Key_G)
        return {Press::Option, key - Qt::Key_A};
    if (key >= Qt::Key_1 && key <= Qt::Key_7)
        return {Press::Option, key - Qt::Key_1};
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return {Press::Next};
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Up:
        return {Press::Previous};
    case Qt::Key_Home:
        return {Press::First};
    case Qt::Key_End:
        return {Press::Last};
    case Qt::Key_Plus:
        return {Press::AddToWrongBook};
    case Qt::Key_Minus:
        return {Press::RemoveFromWrongBook};
    case Qt::Key_S:
        return {Press::ToggleStar};
    default:
        return {};
    }
}

PaperRun::Press PaperRun::wheelPress(int angleDeltaY)
{
    const int notches = angleDeltaY / 120;
    return notches > 0 ? Press::Next : notches < 0 ? Press::Previous : Press::None;
}

PaperRun::KeyResult PaperRun::pressKey(int key, Qt::KeyboardModifiers modifiers)
{
    return press(keyPress(key, modifiers));
}

PaperRun::KeyResult PaperRun::press(KeyPress press)
{
    KeyResult result;
    result.handled = press.press != Press::None;
    switch (press.press) {
    case Press::None: break;
    case Press::First: result.change = first(); break;
    case Press::Previous: result.change = previous(); break;
    case Press::Next: result.change = next(); break;
    case Press::Last: result.change = last(); break;
    case Press::Option: result.change = toggleOption(press.box); break;
    case Press::AddToWrongBook: result.write = addToWrongBook(); break;
    case Press::RemoveFromWrongBook: result.write = removeFromWrongBook(); break;
    case Press::ToggleStar: result.write = toggleStar(); break;
    case Press::Undo: {
        const UndoResult undone = undo();
        result.change = undone.change;
        result.write = undone.write;
        break;
    }
    }
    return result;
}
