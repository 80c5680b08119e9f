#include "showcase.h"

#include "reportlist.h"
#include "windowcatalog.h"
#include "examwindow.h"
#include "paper/grading.h"
#include "notesstore.h"
#include "paper/chapterchoice.h"
#include "paper/learningrecord.h"
#include "paper/reviewplan.h"
#include "paper/timelimit.h"
#include "bankstore.h"
#include "scorehistory.h"
#include "textrules.h"

#include <QWidget>

#include <cstdint>

namespace showcase {

namespace {

// Cuts or repeats a text to exactly n characters.
QString exactly(const QString &text, int n)
{
    QString out;
    while (out.size() < n)
        out += text;
    return out.left(n);
}

const QString kLetters = QStringLiteral("ABCDEFG");

// Seven option lines: as a bank keeps them (short), or each of exactly `length` characters.
QString sevenOptions(int length = 0)
{
    static const char16_t *texts[] = {
        u"建立健全全员安全生产责任制", u"组织制定安全生产规章制度",   u"组织制定并实施教育培训计划",
        u"保证安全生产投入的有效实施", u"督促检查本单位的安全生产工作", u"组织制定生产安全事故应急预案",
        u"及时如实报告生产安全事故",
    };
    QStringList lines;
    for (int i = 0; i < 7; ++i) {
        const QString text = QString::fromUtf16(texts[i]);
        lines.append(kLetters.at(i) + QStringLiteral("．") + (length ? exactly(text + QStringLiteral("，"), length - 2) : text));
    }
    return lines.join(QStringLiteral("\r\n"));
}

QList<QuestionRow> questions()
{
    const QuestionRow seven{longStem(), sevenOptions(), QStringLiteral("ABCEG"), 2147483647};
    const QuestionRow wrapping{
        QStringLiteral("某化工企业在检修一台储存过易燃液体的储罐时，作业人员未进行气体检测，也未办理作业审批手续，"
                       "便进入罐内进行动火作业，引发爆炸，造成两人死亡。根据《工贸企业有限空间作业安全规定》，"
                       "下列关于有限空间作业的说法中，正确的是哪一项？"),
        QStringLiteral("A．先通风、再检测、后作业\r\nB．监护人员可以临时离开作业现场\r\nC．检测合格后即可长时间连续作业\r\n"
                       "D．作业人员可凭经验判断是否需要检测"),
        QStringLiteral("A"), 3};
    const QuestionRow judge{QStringLiteral("安全生产工作应当以人为本，坚持人民至上、生命至上。"),
                            QStringLiteral("A．正确\r\nB．错误"), QStringLiteral("A")};
    const QuestionRow three{QStringLiteral("特种作业人员必须经专门的安全作业培训，取得相应资格，方可上岗作业。下列属于特种作业的是"),
                            QStringLiteral("A．电工作业\r\nB．焊接与热切割作业\r\nC．文字录入作业"), QStringLiteral("AB")};
    QList<QuestionRow> rows;
    for (int i = 0; i < 10; ++i)
        rows << seven << wrapping << judge << three;
    return rows;
}

// Three chapters over the 40 records, and an explanation for each kind of question.
bool writeNotes(const QString &bank)
{
    BankStore store;
    if (!store.openBank(bank))
        return false;
    const QString explanations[] = {
        QStringLiteral("《安全生产法》第二十一条列举了主要负责人的七项职责；D项“督促检查”是其他负责人和安全生产管理"
                       "机构的职责，F项所说的应急预案由主要负责人组织制定并实施，本题按教材表述只选五项。"),
        QStringLiteral("有限空间作业必须坚持“先通风、再检测、后作业”；监护人员不得离开，检测合格后也要持续监测。"),
        QStringLiteral("这是安全生产工作的基本理念，写在《安全生产法》第三条。"),
        QString(),
    };
    std::vector<notesstore::Note> notes;
    for (int r = 1; r <= 40; ++r) {
        const QString chapter = r <= 16   ? QStringLiteral("第一章 安全生产法")
                                : r <= 28 ? QStringLiteral("第二章 有限空间作业")
                                          : QStringLiteral("第三章 特种作业");
        notes.push_back({r, explanations[(r - 1) % 4], chapter});
    }
    return notesstore::replaceAll(store, notes);
}

// The moment the showcase's windows are looked at: the evening after the history's last run.
const QDateTime kNow(QDate(2026, 4, 29), QTime(20, 0));

// Records 1 to 34 are practised, the rest never; stars on a few of the practised ones.
constexpr int kPractised = 34;
constexpr int kStarred[] = {2, 6, 11, 23};

// Whether record r is answered right in a run whose rate is `percent`: a fixed scatter over the
// records and runs (every showcase is the same), some records known better than others.
bool answeredRight(int r, int run, int percent)
{
    const int roll = int((std::uint32_t(r) * 2654435761u ^ std::uint32_t(run) * 40503u) % 100);
    return roll < percent + (r * 29) % 40 - 10;
}

// One run on the learning record at `when`: every practised question that is new or due is
// answered, about `percent` of them right.
void practise(BankStore &store, const QDateTime &when, int percent, int run)
{
    const learningrecord::States read = learningrecord::readStates(store);
    std::vector<bool> graded(kPractised + 1, false);
    for (const learning::RecordState &s : read.states)
        graded[s.record] = s.record <= kPractised;
    std::vector<int> records = learning::dueRecords(read.states, kPractised, when, kPractised);
    for (int r = 1; r <= kPractised; ++r)
        if (!graded[r])
            records.push_back(r);
    std::vector<learningrecord::Answer> answers;
    for (int r : records)
        answers.push_back({r, answeredRight(r, run, percent)});
    (void)learningrecord::recordAnswers(store, answers, when);
}

// Eight weeks of runs on the bank: exams and mock practice improving, a few practice runs, and
// the learning record they leave (the history carries its mastered count).
void recordHistory(const QString &bank)
{
    using scorehistory::RunKind;
    BankStore store;
    if (!store.openBank(bank))
        return;
    const QDateTime start(QDate(2026, 3, 2), QTime(19, 30));
    const int examRights[] = {52, 58, 55, 63, 70, 68, 77, 84};
    const int mockRights[] = {40, 47, 45, 56, 61, 66, 72, 79};
    int run = 0;
    // Answers the run's questions, then records it with the mastered count it leaves.
    auto append = [&](scorehistory::Entry e) {
        practise(store, e.when, int(e.rate), ++run);
        e.mastered = learningrecord::masteredForHistory(store);
        return scorehistory::append(store, e);
    };
    for (int week = 0; week < 8; ++week) {
        const QDateTime monday = start.addDays(7 * week);
        const int rights[] = {mockRights[week], examRights[week]};
        for (int i = 0; i < 2; ++i) {
            scorehistory::Entry e{monday.addDays(2 * i), i ? RunKind::Exam : RunKind::MockPractice, 100, 100,
                                  rights[i], 0, i ? 3600 + 60 * (week * 7 % 50) + week : 0,
                                  std::nullopt, {}};
            e.rate = text::toReal(grading::rateText(e.answered, e.right));
            if (!append(e))
                return; // the screenshots then show the history as far as it was written
        }
        if (week % 3 == 1 && !append({monday.addDays(4), RunKind::WrongQuestionPractice, 12, 12, 9, 75, 0, std::nullopt, {}}))
            return;
    }
    if (!append({start.addDays(57), RunKind::SequentialPractice, 40, 18, 15, 83.3333, 0, std::nullopt, {}}))
        return;
    for (int record : kStarred)
        if (!learningrecord::setStarred(store, record, true))
            return;
}

} // namespace

QString longStem()
{
    return exactly(QStringLiteral("根据《中华人民共和国安全生产法》的规定，生产经营单位的主要负责人是本单位安全生产第一责任人，"
                                  "对本单位的安全生产工作全面负责，其他负责人对职责范围内的安全生产工作负责。"),
                   199) +
           QStringLiteral("？");
}

QString sevenLongOptions() { return sevenOptions(60); }

QString longDetail()
{
    return grading::detailText(longStem(), kLetters, kLetters, sevenLongOptions());
}

void prepare(TestProgram &program, int positions)
{
    AppState &state = program.context->state;
    const QList<QuestionRow> rows = questions();
    state.currentBankPath = program.bankPath(QStringLiteral("安全生产题库"));
    makeBank(state.currentBankPath, rows);
    program.context->now = [] { return kNow; };
    recordHistory(state.currentBankPath);
    (void)writeNotes(state.currentBankPath);
    // The time limit of the last exam and the chapter last chosen, as the set-up window offers
    // them again.
    (void)timelimit::save(program.runDir(), state.currentUser, state.currentBankPath, 90);
    (void)chapterchoice::save(program.runDir(), state.currentUser, state.currentBankPath,
                              QStringLiteral("第一章 安全生产法"));
    registerProgramWindows(program.context->windows);

    // Record 1 answered partly, record 2 rightly, the others wrongly.
    const QStringList given = {QStringLiteral("ABCE"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("ABC")};
    PaperState paper;
    paper.questionCount = positions;
    paper.questionRecords.reset(positions);
    paper.correctAnswers.reset(positions);
    paper.userAnswers.reset(positions);
    for (int k = 1; k <= positions; ++k) {
        const int record = (k - 1) % 4 + 1;
        paper.questionRecords[k] = record;
        paper.correctAnswers[k] = rows[record - 1].answer;
        paper.userAnswers[k] = given[record - 1];
    }
    program.context->run.open(std::move(paper), {program.runDir(), state.currentUser, state.currentBankPath});
}

void reopenRun(TestProgram &program, int timeLimitMinutes, RunKind kind)
{
    PaperRun &run = program.context->run;
    PaperState paper = run.paper();
    paper.timeLimitMinutes = timeLimitMinutes;
    paper.kind = kind;
    const AppState &state = program.context->state;
    run.open(std::move(paper), {program.runDir(), state.currentUser, state.currentBankPath});
}

QWidget *open(TestProgram &program, WindowRole role, int position)
{
    WindowManager &windows = program.context->windows;
    switch (role) {
    case WindowRole::Exam: {
        auto *exam = qobject_cast<ExamWindow *>(windows.showModeless(role));
        if (exam)
            exam->showQuestion(position);
        return exam;
    }
    case WindowRole::AnswerSheet:
        // The sheet lists the run of the exam window, as it does for the user.
        return open(program, WindowRole::Exam, position) ? windows.showModeless(role) : nullptr;
    case WindowRole::Result:
    case WindowRole::Review: {
        QWidget *window = windows.showModal(role);
        if (auto *list = window ? window->findChild<ReportList *>(QStringLiteral("成绩表格")) : nullptr)
            list->selectRow(position - 1);
        return window;
    }
    default:
        return windows.showModeless(role);
    }
}

} // namespace showcase
