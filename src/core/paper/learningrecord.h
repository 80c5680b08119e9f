#pragma once
// The learning record of a bank between the runs and the store: every marked answer of a practice
// and every answered question of a handed-in exam moves that question's schedule (scheduler.h),
// and today's review and the stars read it back. `now` always comes from the caller's clock, so a
// test decides the day.
//
// What a run calls:
//   - a practice marks an answer:  learningrecord::recordAnswer(store, record, right, now)
//   - an exam is handed in:        learningrecord::recordHandIn(store, paper, now), before
//                                  grading::recordHandIn, so the history entry carries the
//                                  mastered count after this paper
//   - the star check box:          learningrecord::isStarred / learningrecord::setStarred
// Each works on the store's current bank (the caller opens the run's bank first) and says whether
// it was saved; a failure's message is for the user, and nothing else of the run is lost by it.
#include "paper/paperstate.h"
#include "paper/reviewplan.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class BankStore;

namespace learningrecord {

// The outcome of a write: saved, or the message that tells the user why not.
struct [[nodiscard]] Saved {
    bool saved = false;
    QString message; // empty when saved
    explicit operator bool() const { return saved; }
};

// "保存学习记录出错！" and, on the next line, the store's reason.
QString saveFailedMessage(const BankStore &store);

// The schedule the current bank's markings are made with: the parameters last fitted to its review
// log where that fit is used (parameterfit.h), the defaults otherwise (also when the fit cannot be
// read or is damaged: a schedule goes on), aiming at `desiredRetention`.
learning::SchedulerSettings scheduleOf(BankStore &store, double desiredRetention);

// One marked answer of a practice run: record `record` of the current bank answered right or
// wrong at `now` (graded Good or Again), scheduled with `schedule`; the marking is appended to the
// bank's review log with it. One durable commit.
Saved recordAnswer(BankStore &store, int record, bool right, const QDateTime &now,
                   const learning::SchedulerSettings &schedule = {});

// One answer of a handed-in paper.
struct Answer {
    int record = 0;
    bool right = false;
};
// The answered questions of a paper with whether each is right, by the grading of the hand-in;
// unanswered ones are not graded. A record listed twice counts once, its first answer.
std::vector<Answer> answersOf(const PaperState &paper);
// An exam handed in: every answered question's schedule moves, all in one commit (or none).
Saved recordHandIn(BankStore &store, const PaperState &paper, const QDateTime &now,
                   const learning::SchedulerSettings &schedule = {});
Saved recordAnswers(BankStore &store, const std::vector<Answer> &answers, const QDateTime &now,
                    const learning::SchedulerSettings &schedule = {});

// The learning states of the current bank, or why they cannot be used: a value the scheduler's
// validity check refuses is damage like any other ("题库文件已损坏：…"), never scheduled.
struct States {
    std::vector<learning::RecordState> states;
    QString error; // empty when read
    bool ok() const { return error.isEmpty(); }
};
States readStates(BankStore &store);

// Stars: whether the record is starred (nullopt when it cannot be read), and starring it.
std::optional<bool> isStarred(BankStore &store, int record);
Saved setStarred(BankStore &store, int record, bool starred);
// The starred records in record order; nullopt when they cannot be read (the store says why).
std::optional<std::vector<int>> starredRecords(BankStore &store);

// The count of mastered questions for a score history entry: none for a bank that keeps no
// learning record yet (no entry of it should bring the bank to a newer format) or cannot be read.
std::optional<int> masteredForHistory(BankStore &store);

// The practice papers of the stars and of today's review, drawn like the wrong-question paper
// (paperdraw::drawListedPaper) and marked at once like it. `count` is the paper's size: 0 when
// there is nothing to practise (the paper is then left as it was); `error` says why the list
// could not be read.
struct Drawn {
    int count = 0;
    QString error;
};
// The starred questions in record order.
Drawn drawStarredPaper(BankStore &store, PaperState &paper);
// A day's study at `now`: the questions due, most overdue first, then the day's new questions
// (`dailyNew` less those first answered today) in record order; at most `cap` in all. With
// `within` (a chapter's records), only questions among them.
Drawn drawReviewPaper(BankStore &store, PaperState &paper, const QDateTime &now, int cap, int dailyNew,
                      const std::vector<int> *within = nullptr);

// "还没有收藏的题目！" and "今天没有需要复习的题目！".
QString noStarsMessage();
QString nothingDueMessage();

// The set-up window's "收藏：N题".
QString starCountLine(int count);

} // namespace learningrecord
