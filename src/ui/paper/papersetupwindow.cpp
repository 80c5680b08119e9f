#include "papersetupwindow.h"

#include "appcontext.h"
#include "formcontrols.h"
#include "export/wrongbookexport.h"
#include "paper/chapterchoice.h"
#include "paper/dailynew.h"
#include "paper/retention.h"
#include "paper/learningrecord.h"
#include "paper/paperdraw.h"
#include "paper/reviewplan.h"
#include "paper/runrules.h"
#include "paper/timelimit.h"
#include "textrules.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardPaths>

#include <utility>

namespace {

// A failure's message, and on a line of its own the reason the store gives, if any.
QString withReason(const QString &message, const QString &reason)
{
    return reason.isEmpty() ? message : message + QStringLiteral("\r\n") + reason;
}

// The bank's name as the user knows it: its file name without the extension.
QString bankName(const QString &path)
{
    return QFileInfo(path).completeBaseName();
}

// A box for a whole number: of the printable characters only digits and the minus sign go in,
// so a number out of range still reaches the check that says why.
QLineEdit *numberEdit(QWidget *parent, const QString &name, const QRect &place, const QString &text = QString())
{
    QLineEdit *edit = form::edit(parent, name, place, text);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9]*")), edit));
    return edit;
}

} // namespace

PaperSetupWindow::PaperSetupWindow(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    // Grown downward from 339 for the group of today's review.
    form::setUpWindow(this, QRect(50, 50, 686, 440), QString());

    // The group boxes first, so the controls placed over them stay on top.
    form::groupBox(this, QStringLiteral("分组框1"), QRect(8, 32, 288, 116), QStringLiteral("错题库"));
    form::groupBox(this, QStringLiteral("分组框2"), QRect(336, 32, 320, 112), QStringLiteral("模拟◇考试"));
    form::groupBox(this, QStringLiteral("分组框_今日复习"), QRect(8, 332, 648, 96), QStringLiteral("今日复习"));

    // Above the group boxes, in the strip the form leaves free: which bank the buttons act on.
    m_bankLabel = form::label(this, QStringLiteral("标签_当前题库"), QRect(8, 4, 648, 24), QString());
    m_wrongCountLabel = form::label(this, QStringLiteral("标签3"), QRect(16, 50, 272, 24), QString());
    auto *reset = form::button(this, QStringLiteral("按钮4"), QRect(14, 96, 96, 32), QStringLiteral("错题清零"));
    auto *wrong = form::button(this, QStringLiteral("按钮3"), QRect(142, 96, 88, 32), QStringLiteral("错题练习"));

    form::label(this, QStringLiteral("标签1"), QRect(360, 50, 72, 24), QStringLiteral("设置试题数目"));
    m_countEdit = numberEdit(this, QStringLiteral("编辑框1"), QRect(444, 50, 104, 20), QStringLiteral("100"));
    auto *mock = form::button(this, QStringLiteral("按钮2"), QRect(368, 88, 96, 32), QStringLiteral("模拟练习"));
    auto *exam = form::button(this, QStringLiteral("按钮1"), QRect(512, 94, 88, 32), QStringLiteral("参加考试"));
    // Under the exam's group, in the band the form leaves free: the chapter its runs and today's
    // study keep to. Shown only for a bank with chapters.
    m_chapterLabel = form::label(this, QStringLiteral("标签_章节"), QRect(344, 154, 44, 24), QStringLiteral("章节："));
    m_chapterCombo = form::comboBox(this, QStringLiteral("组合框_章节"), QRect(388, 154, 260, 24), false);

    form::label(this, QStringLiteral("标签2"), QRect(16, 192, 80, 24), QStringLiteral("练习起始题目"));
    m_startEdit = form::edit(this, QStringLiteral("编辑框2"), QRect(128, 192, 120, 24));
    auto *sequential = form::button(this, QStringLiteral("按钮5"), QRect(72, 240, 80, 32), QStringLiteral("顺序练习"));
    auto *browse = form::button(this, QStringLiteral("按钮6"), QRect(408, 240, 120, 32), QStringLiteral("浏览记忆"));
    // In the free column to the right of "浏览记忆", under the exam group.
    auto *exportWrong =
        form::button(this, QStringLiteral("按钮_导出错题"), QRect(544, 188, 112, 32), QStringLiteral("导出错题"));
    auto *history =
        form::button(this, QStringLiteral("按钮_成绩记录"), QRect(544, 240, 112, 32), QStringLiteral("成绩记录"));

    // In the band below the buttons: the stars beside the wrong questions' column, the time limit
    // under the exam's group.
    m_starCountLabel = form::label(this, QStringLiteral("标签_收藏"), QRect(16, 292, 120, 24), QString());
    auto *starred =
        form::button(this, QStringLiteral("按钮_收藏练习"), QRect(142, 288, 88, 32), QStringLiteral("收藏练习"));
    form::label(this, QStringLiteral("标签_考试时间"), QRect(360, 292, 104, 24), QStringLiteral("考试时间（分钟）"));
    m_timeLimitEdit = numberEdit(this, QStringLiteral("编辑框_考试时间"), QRect(468, 294, 80, 20));
    m_reviewLabel = form::label(this, QStringLiteral("标签_今日复习"), QRect(16, 352, 632, 24), QString());
    // Beside the group's button, in its free space: what tomorrow holds.
    m_forecastLabel = form::label(this, QStringLiteral("标签_明日到期"), QRect(124, 388, 240, 24), QString());
    auto *review =
        form::button(this, QStringLiteral("按钮_今日复习"), QRect(14, 384, 96, 32), QStringLiteral("今日复习"));
    form::label(this, QStringLiteral("标签_每日新题"), QRect(384, 388, 60, 24), QStringLiteral("每日新题"));
    m_dailyNewEdit = numberEdit(this, QStringLiteral("编辑框_每日新题"), QRect(448, 390, 64, 20));
    // In the group's free space at the right: the chance of recall its schedule aims at.
    form::label(this, QStringLiteral("标签_目标记忆率"), QRect(520, 388, 64, 24), QStringLiteral("目标记忆率"));
    m_retentionEdit = form::edit(this, QStringLiteral("编辑框_目标记忆率"), QRect(584, 390, 40, 20));
    form::label(this, QStringLiteral("标签_百分号"), QRect(626, 388, 16, 24), QStringLiteral("%"));

    connect(reset, &QPushButton::clicked, this, &PaperSetupWindow::resetWrongQuestions);
    connect(wrong, &QPushButton::clicked, this, &PaperSetupWindow::wrongQuestionPractice);
    connect(mock, &QPushButton::clicked, this, [this] { randomPaper(RunKind::MockPractice); });
    connect(exam, &QPushButton::clicked, this, [this] { randomPaper(RunKind::Exam); });
    connect(sequential, &QPushButton::clicked, this, &PaperSetupWindow::sequentialPractice);
    connect(browse, &QPushButton::clicked, this, &PaperSetupWindow::browse);
    connect(exportWrong, &QPushButton::clicked, this, &PaperSetupWindow::exportWrongQuestions);
    connect(history, &QPushButton::clicked, this, &PaperSetupWindow::showHistory);
    connect(starred, &QPushButton::clicked, this, &PaperSetupWindow::starredPractice);
    connect(review, &QPushButton::clicked, this, &PaperSetupWindow::reviewPractice);
    connect(m_chapterCombo, &QComboBox::activated, this, &PaperSetupWindow::chooseChapter);
    // The line's count of today's new questions follows the number typed.
    connect(m_dailyNewEdit, &QLineEdit::editingFinished, this, [this] {
        if (!followCurrentBank())
            showLearningCounts(openBank());
    });

    connect(m_retentionEdit, &QLineEdit::editingFinished, this, &PaperSetupWindow::takeRetention);

    refreshPaperSetup();
}

void PaperSetupWindow::takeRetention()
{
    const std::optional<int> percent = retention::parse(m_retentionEdit->text());
    if (!percent) {
        m_retentionEdit->setText(QString::number(m_retention));
        m_context.dialogs.message(this, retention::outOfRangeMessage());
        return;
    }
    m_retentionEdit->setText(QString::number(*percent));
    if (std::exchange(m_retention, *percent) == *percent)
        return;
    // Remembered when changed; a profile that cannot be written only forgets, and says so.
    if (const fileops::WriteResult written =
            retention::save(m_context.runDir(), m_context.state.currentUser, m_bankPath, *percent);
        !written)
        m_context.dialogs.message(this, retention::notSavedMessage(written.cause));
}

bool PaperSetupWindow::openBank()
{
    return m_context.store.openBank(m_bankPath);
}

bool PaperSetupWindow::openBankOrSay()
{
    if (openBank())
        return true;
    m_context.dialogs.message(this, m_context.store.lastErrorText());
    return false;
}

bool PaperSetupWindow::readyToAct() { return !followCurrentBank() && openBankOrSay(); }

bool PaperSetupWindow::followCurrentBank()
{
    if (m_bankPath == m_context.state.currentBankPath)
        return false;
    refreshPaperSetup();
    return true;
}

bool PaperSetupWindow::event(QEvent *event)
{
    // Coming back from the bank selection window, where another bank may have been picked.
    if (event->type() == QEvent::WindowActivate)
        followCurrentBank();
    return QWidget::event(event);
}

void PaperSetupWindow::refreshPaperSetup()
{
    AppState &state = m_context.state;
    m_bankPath = state.currentBankPath;
    // A bank that cannot be opened or read shows why, never as an empty bank nor as whichever
    // bank was current.
    const bool opened = openBank();
    const std::optional<int> wrong =
        opened ? paperdraw::countWrongQuestions(m_context.store) : std::optional<int>();
    const QString damage = wrong ? QString() : m_context.store.lastErrorText();
    m_bankLabel->setText(QStringLiteral("当前题库：") + bankName(m_bankPath)
                         + (damage.isEmpty() ? QString() : QStringLiteral("（") + damage + QStringLiteral("）")));
    m_dailyNewEdit->setText(dailynew::savedText(m_context.runDir(), state.currentUser, m_bankPath));
    m_retention = retention::saved(m_context.runDir(), state.currentUser, m_bankPath);
    m_retentionEdit->setText(QString::number(m_retention));
    showChapters(opened);
    m_countEdit->setText(opened ? QString::number(questionsInScope()) : QString());
    showWrongQuestionCount(wrong);
    showLearningCounts(opened);

    setWindowTitle(userCaption(state.currentUser));
    m_startEdit->setText(paperdraw::savedStartQuestion(m_context.runDir(), state.currentUser, m_bankPath));
    m_timeLimitEdit->setText(timelimit::savedText(m_context.runDir(), state.currentUser, m_bankPath));
}

int PaperSetupWindow::dailyNewShown() const
{
    // A number being typed that the field would refuse leaves the line at the one remembered.
    if (const std::optional<int> typed = dailynew::parse(m_dailyNewEdit->text()))
        return *typed;
    return dailynew::parse(dailynew::savedText(m_context.runDir(), m_context.state.currentUser, m_bankPath))
        .value_or(dailynew::kDefault);
}

void PaperSetupWindow::showChapters(bool opened)
{
    m_chapters.clear();
    m_chapterRecords.reset();
    m_chapterCombo->clear();
    std::optional<std::vector<notesstore::ChapterCount>> read;
    if (opened)
        read = notesstore::chapters(m_context.store);
    // A bank without chapters shows nothing of them; one whose chapters cannot be read says why.
    const bool shown = opened && (!read || !read->empty());
    m_chapterLabel->setVisible(shown);
    m_chapterCombo->setVisible(shown);
    if (!shown)
        return;
    if (!read) {
        m_chapterCombo->addItem(m_context.store.lastErrorText());
        m_chapterCombo->setEnabled(false);
        return;
    }
    m_chapterCombo->setEnabled(true);
    m_chapters = std::move(*read);
    m_chapterCombo->addItems(chapterchoice::items(m_chapters));
    const QString saved = chapterchoice::saved(m_context.runDir(), m_context.state.currentUser, m_bankPath);
    m_chapterCombo->setCurrentIndex(chapterchoice::indexOf(m_chapters, saved));
    loadChapterRecords();
}

void PaperSetupWindow::loadChapterRecords()
{
    m_chapterRecords.reset();
    const QString name = chosenChapter();
    if (name.isEmpty())
        return;
    if (std::optional<std::vector<int>> records = notesstore::chapterRecords(m_context.store, name))
        m_chapterRecords = std::move(*records);
    else
        m_chapterCombo->setCurrentIndex(0); // the combo never shows a chapter the runs do not keep to
}

QString PaperSetupWindow::chosenChapter() const
{
    return chapterchoice::nameAt(m_chapters, m_chapterCombo->currentIndex());
}

const std::vector<int> *PaperSetupWindow::chapterScope() const
{
    return m_chapterRecords ? &*m_chapterRecords : nullptr;
}

int PaperSetupWindow::questionsInScope()
{
    return m_chapterRecords ? int(m_chapterRecords->size()) : m_context.store.recordCount();
}

void PaperSetupWindow::chooseChapter()
{
    if (followCurrentBank() || !openBankOrSay())
        return;
    const QString name = chosenChapter();
    const QString &user = m_context.state.currentUser;
    if (const fileops::WriteResult saved = chapterchoice::save(m_context.runDir(), user, m_bankPath, name); !saved)
        m_context.dialogs.message(this, chapterchoice::notSavedMessage(saved.cause));
    loadChapterRecords();
    // The chapter's questions cannot be read: said, and the combo is back on the whole bank.
    if (!name.isEmpty() && !m_chapterRecords)
        m_context.dialogs.message(this, m_context.store.lastErrorText());
    m_countEdit->setText(QString::number(questionsInScope()));
    showLearningCounts(true);
}

void PaperSetupWindow::showLearningCounts(bool opened)
{
    // A bank that cannot be opened shows no counts at all (its label says why), never zeros.
    BankStore &store = m_context.store;
    const QString unreadable = QStringLiteral("收藏：无法读取");
    if (!opened) {
        m_starCountLabel->setText(unreadable);
        m_reviewLabel->clear();
        m_forecastLabel->clear();
        return;
    }
    const std::optional<std::vector<int>> stars = learningrecord::starredRecords(store);
    m_starCountLabel->setText(stars ? learningrecord::starCountLine(int(stars->size())) : unreadable);
    // A learning record that cannot be used says why in place of the counts.
    const learningrecord::States read = learningrecord::readStates(store);
    if (!read.ok()) {
        m_reviewLabel->setText(read.error);
        m_forecastLabel->clear();
        return;
    }
    const learning::ReviewCounts counts =
        learning::reviewCounts(read.states, store.recordCount(), m_context.now(), dailyNewShown(), chapterScope());
    m_reviewLabel->setText(learning::countsLine(counts));
    m_forecastLabel->setText(learning::forecastLine(counts));
}

std::optional<int> PaperSetupWindow::typedTimeLimit()
{
    const std::optional<int> minutes = timelimit::parse(m_timeLimitEdit->text());
    if (!minutes)
        m_context.dialogs.message(this, timelimit::outOfRangeMessage());
    return minutes;
}

void PaperSetupWindow::showWrongQuestionCount(std::optional<int> count)
{
    m_wrongCountLabel->setText(count ? QStringLiteral("目前共有错题：") + QString::number(*count) + QStringLiteral("道")
                                     : QStringLiteral("目前共有错题：无法读取"));
}

void PaperSetupWindow::randomPaper(RunKind kind)
{
    if (!readyToAct())
        return;
    BankStore &store = m_context.store;
    // A chosen chapter is the bank these runs draw from.
    const int n = questionsInScope();
    const QString typed = m_countEdit->text();
    const int count = text::toInteger(typed);
    switch (paperdraw::checkQuestionCount(count, n)) {
    case paperdraw::CountCheck::AboveRecordCount:
        m_context.dialogs.message(this, QStringLiteral("题库还没有") + typed +
                                            QStringLiteral("道题目，请重新设置题目数量！"));
        m_countEdit->setText(QString::number(n));
        return;
    case paperdraw::CountCheck::NotPositive:
        m_context.dialogs.message(this, QStringLiteral("请输入正确的试题数目！"));
        m_countEdit->setText(QString::number(n));
        return;
    case paperdraw::CountCheck::Accepted:
        break;
    }
    // A run with the clock (an exam) takes the time limit; a limit out of range starts nothing.
    const bool timed = runrules::of(kind).clock;
    std::optional<int> limit = 0;
    if (timed && !(limit = typedTimeLimit()))
        return;
    PaperState paper;
    paperdraw::Generator generator(m_context.randomSeed());
    if (!paperdraw::drawRandomPaper(store, paper, kind, count, generator, chapterScope())) {
        m_context.dialogs.message(this, store.lastErrorText());
        return;
    }
    paper.timeLimitMinutes = *limit;
    paper.chapter = chosenChapter();
    // Remembered for the next exam on this bank; a profile that cannot be written only forgets,
    // and says so.
    if (timed) {
        if (const fileops::WriteResult saved =
                timelimit::save(m_context.runDir(), m_context.state.currentUser, m_bankPath, *limit);
            !saved)
            m_context.dialogs.message(this, timelimit::notSavedMessage(saved.cause));
    }
    openExam(std::move(paper));
}

void PaperSetupWindow::sequentialPractice()
{
    if (!readyToAct())
        return;
    BankStore &store = m_context.store;
    const int n = store.recordCount();
    // Sequential practice always covers the whole bank, whatever the count box holds.
    if (n == 0) {
        m_context.dialogs.message(this, QStringLiteral("该题库还没有题目，请导入题库！"));
        return;
    }
    PaperState paper;
    if (!paperdraw::drawSequentialPaper(store, paper)) {
        m_context.dialogs.message(this, store.lastErrorText());
        return;
    }
    paper.currentIndex = paperdraw::startQuestion(m_startEdit->text(), n);
    openExam(std::move(paper));
}

void PaperSetupWindow::wrongQuestionPractice()
{
    if (!readyToAct())
        return;
    // Counted again rather than taken from the last refresh: a run since may have added some.
    PaperState paper;
    const std::optional<int> k = paperdraw::drawWrongPaper(m_context.store, paper);
    if (k && *k > 0)
        showWrongQuestionCount(k);
    openPractice(std::move(paper), k ? learningrecord::Drawn{*k, QString()} : learningrecord::Drawn{0, m_context.store.lastErrorText()},
                 QStringLiteral("还没有错题库！"));
}

void PaperSetupWindow::starredPractice()
{
    if (!readyToAct())
        return;
    PaperState paper;
    const learningrecord::Drawn drawn = learningrecord::drawStarredPaper(m_context.store, paper);
    // Counted again rather than taken from the last refresh, as for the wrong questions.
    if (drawn.error.isEmpty())
        m_starCountLabel->setText(learningrecord::starCountLine(drawn.count));
    openPractice(std::move(paper), drawn, learningrecord::noStarsMessage());
}

void PaperSetupWindow::reviewPractice()
{
    if (!readyToAct())
        return;
    BankStore &store = m_context.store;
    const int n = store.recordCount();
    // At most as many questions as the count box asks for; more than the bank holds is no limit.
    const int count = text::toInteger(m_countEdit->text());
    if (paperdraw::checkQuestionCount(count, n) == paperdraw::CountCheck::NotPositive) {
        m_context.dialogs.message(this, QStringLiteral("请输入正确的试题数目！"));
        m_countEdit->setText(QString::number(n));
        return;
    }
    const std::optional<int> dailyNew = dailynew::parse(m_dailyNewEdit->text());
    if (!dailyNew) {
        m_context.dialogs.message(this, dailynew::outOfRangeMessage());
        return;
    }
    // Remembered when changed; a profile that cannot be written only forgets, and says so.
    const QString &user = m_context.state.currentUser;
    if (QString::number(*dailyNew) != dailynew::savedText(m_context.runDir(), user, m_bankPath)) {
        if (const fileops::WriteResult saved = dailynew::save(m_context.runDir(), user, m_bankPath, *dailyNew); !saved)
            m_context.dialogs.message(this, dailynew::notSavedMessage(saved.cause));
    }
    PaperState paper;
    const learningrecord::Drawn drawn =
        learningrecord::drawReviewPaper(store, paper, m_context.now(), count, *dailyNew, chapterScope());
    paper.chapter = chosenChapter();
    openPractice(std::move(paper), drawn, learningrecord::nothingDueMessage());
}

void PaperSetupWindow::openPractice(PaperState paper, const learningrecord::Drawn &drawn, const QString &nothingDrawn)
{
    if (!drawn.error.isEmpty())
        m_context.dialogs.message(this, drawn.error);
    else if (drawn.count == 0)
        m_context.dialogs.message(this, nothingDrawn);
    else
        openExam(std::move(paper));
}

void PaperSetupWindow::resetWrongQuestions()
{
    if (!readyToAct())
        return;
    // The reset cannot be undone: it asks first, naming what it will clear. With nothing to clear
    // there is nothing to lose, and it goes ahead as before.
    const std::optional<int> wrong = paperdraw::countWrongQuestions(m_context.store);
    if (!wrong) {
        m_context.dialogs.message(this, m_context.store.lastErrorText());
        return;
    }
    if (*wrong > 0) {
        showWrongQuestionCount(wrong);
        const QString question = QStringLiteral("确定要清空题库“") + bankName(m_bankPath) + QStringLiteral("”中的") +
                                 QString::number(*wrong) + QStringLiteral("道错题吗？");
        if (m_context.dialogs.message(this, question, msg::Buttons::YesNo | msg::Default::Second) != msg::Answer::Yes)
            return;
    }
    if (paperdraw::resetWrongCounts(m_context.store))
        m_context.dialogs.message(this, QStringLiteral("已经清空"));
    else
        m_context.dialogs.message(this, withReason(QStringLiteral("错题清零失败，错题库没有改变，请再试一次！"),
                                                   m_context.store.lastErrorText()));
    refreshPaperSetup();
}

void PaperSetupWindow::browse()
{
    // A bank that cannot be read is said so here, not shown as an empty list.
    if (!readyToAct())
        return;
    QPointer<PaperSetupWindow> self(this);
    m_context.windows.showModal(WindowRole::Review, [self] {
        if (self)
            self->close();
    });
}

void PaperSetupWindow::exportWrongQuestions()
{
    if (!readyToAct())
        return;
    // Read before the dialog: what is written is what the bank held when the button was pressed.
    const auto read = wrongbook::wrongQuestions(m_context.store);
    if (!read) {
        m_context.dialogs.message(this, m_context.store.lastErrorText());
        return;
    }
    const std::vector<wrongbook::WrongQuestion> &wrong = *read;
    if (wrong.empty()) {
        m_context.dialogs.message(this, QStringLiteral("还没有错题库！"));
        return;
    }
    const QString offered = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                .filePath(wrongbook::exportFileName(m_bankPath));
    const QString path =
        m_context.dialogs.saveFile(this, QStringLiteral("Excel 工作簿|*.xlsx"), QStringLiteral("xlsx"), offered);
    if (path.isEmpty())
        return;
    if (const fileops::WriteResult written = wrongbook::writeWorkbook(path, wrong))
        m_context.dialogs.message(this, wrongbook::exportedMessage(int(wrong.size()), path));
    else
        m_context.dialogs.message(this, wrongbook::exportFailedMessage(path, written.cause));
}

void PaperSetupWindow::showHistory()
{
    if (followCurrentBank())
        return;
    m_context.windows.showModal(WindowRole::History);
}

void PaperSetupWindow::openExam(PaperState paper)
{
    // One run at a time: a run's window still open keeps its paper.
    if (m_context.paperRunning())
        return;
    // The aim last accepted here, saved or not: one that could not be saved counts until the
    // window next reads the saved one, as the other remembered fields do.
    paper.desiredRetention = m_retention / 100.0;
    m_context.run.open(std::move(paper), {m_context.runDir(), m_context.state.currentUser, m_bankPath});
    QWidget *exam = m_context.windows.showModeless(WindowRole::Exam);
    if (!exam)
        return;
    // Nothing may change the paper or the bank under a running exam: no draw here, and no other
    // bank, run or import from the bank selection window beneath, until the exam window closes.
    QList<QPointer<QWidget>> held{this, m_context.windows.find(WindowRole::BankSelect)};
    for (const QPointer<QWidget> &w : held)
        if (w)
            w->setEnabled(false);
    QPointer<PaperSetupWindow> self(this);
    whenClosed(exam, [held, self, tuner = &m_context.tuner, bank = m_bankPath] {
        for (const QPointer<QWidget> &w : held)
            if (w)
                w->setEnabled(true);
        // The run's markings may have grown the review log enough for the schedule to learn from.
        tuner->tuneIfDue(bank);
        // The exam window's closing brought this window forward while it was still held.
        if (self)
            bringToFront(self);
    });
}

void PaperSetupWindow::closeEvent(QCloseEvent *event)
{
    // The exam window refreshes this window when it closes: it must not be closed from under it.
    if (QWidget *exam = m_context.windows.find(WindowRole::Exam)) {
        event->ignore();
        bringToFront(exam);
        return;
    }
    event->accept();
    // Modeless, unlike the window's first showing: a program-modal window shown now would block
    // every window the user opens from it afterwards.
    m_context.windows.showModeless(WindowRole::BankSelect);
}
