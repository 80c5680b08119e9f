// Kill trials of the record store: a child process writes into a bank of 100,000 questions, as
// "添到错题库" does (one durable write), as "错题清零" does (every count in one batch), or as an
// exam of 5,000 answered questions is handed in (their schedules and the history entry), and is
// killed with SIGKILL at a random moment of its work. Each trial then checks the file: SQLite's
// integrity check, both tables' row counts, and every wrong-answer count (or, for a hand-in, the
// history's rows and the schedules' reviews), which must be wholly as before the write or wholly
// as after it.
//
// Not a benchmark (scripts/bench does not run it): a developer's check of the store's promise.
// Usage: store_kill_trials WORKDIR [TRIALS_OF_EACH_KIND]   (Linux)
#include "benchsupport.h"
#include "paper/answerrules.h"
#include "paper/paperdraw.h"
#include "paper/paperrun.h"
#include "appstate.h"
#include "bankstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kQuestions = 100000;
const QString kWrong = QStringLiteral("错误次数");

enum class Kind { Single, Batch, HandIn };
constexpr int kHandedIn = 5000; // questions of the exam handed in

// One value a query of the bank gives, 0 when none (a table the first hand-in adds is missing).
qint64 bankNumber(const QString &bank, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *s = nullptr;
    qint64 value = 0;
    if (sqlite3_open_v2(bank.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        value = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return value;
}

// What a hand-in writes, as two numbers: the history's rows and the schedules' reviews.
std::vector<qint32> handInMarks(const QString &bank)
{
    return {qint32(bankNumber(bank, "SELECT count(*) FROM tessary_history")),
            qint32(bankNumber(bank, "SELECT total(reviews) FROM tessary_learning"))};
}

// An exam of the first kHandedIn questions, every one answered "A".
PaperState filledExam(int recordCount)
{
    PaperState paper;
    paper.questionCount = kHandedIn;
    paper.questionRecords.reset(recordCount);
    paper.correctAnswers.reset(kHandedIn);
    paper.userAnswers.reset(kHandedIn, QStringLiteral("A"));
    for (int k = 1; k <= kHandedIn; ++k) {
        paper.questionRecords[k] = k;
        paper.correctAnswers[k] = QStringLiteral("A");
    }
    return paper;
}

std::vector<qint32> wrongCounts(const QString &bank)
{
    BankStore store;
    if (!store.openBank(bank) || store.recordCount() != kQuestions)
        return {};
    std::vector<qint32> counts;
    for (const FieldValue &v : store.readColumn(kWrong))
        counts.push_back(v.toInt());
    return counts;
}

// The child's work: open the bank, say so, do the write, say it is done.
[[noreturn]] void childWork(const QString &bank, Kind kind, int record, int ready, int done)
{
    BankStore store;
    if (!store.openBank(bank))
        _exit(2);
    (void)store.readColumn(kWrong); // what the windows have read before the click
    const char mark = 'r';
    if (write(ready, &mark, 1) != 1)
        _exit(3);
    bool ok;
    if (kind == Kind::Single) {
        ok = store.goToRecord(record) && store.writeField(kWrong, answerrules::raisedWrongCount(store.readField(kWrong).toReal()));
    } else if (kind == Kind::Batch) {
        ok = paperdraw::resetWrongCounts(store);
    } else {
        PaperRun run(store);
        run.open(filledExam(kQuestions), {QFileInfo(bank).path(), QString(), bank});
        ok = run.handIn();
    }
    if (!ok)
        _exit(4);
    if (write(done, &mark, 1) != 1)
        _exit(3);
    _exit(0);
}

struct Trial {
    bool killedInside = false; // the child had not finished when killed
    bool intact = false;       // integrity and row counts
    int outcome = 0;           // 0: neither before nor after, 1: before, 2: after
    double killAtMs = 0;
};

// Runs the write in a child and kills it after delayMs (or lets it finish when delayMs < 0).
// Returns the milliseconds from "ready" to the kill or to the child's end.
double runChild(const QString &bank, Kind kind, int record, double delayMs, bool &finished)
{
    int readyPipe[2], donePipe[2];
    if (pipe(readyPipe) != 0 || pipe(donePipe) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(readyPipe[0]);
        close(donePipe[0]);
        childWork(bank, kind, record, readyPipe[1], donePipe[1]);
    }
    close(readyPipe[1]);
    close(donePipe[1]);
    char mark;
    const bool ready = read(readyPipe[0], &mark, 1) == 1;
    QElapsedTimer t;
    t.start();
    double ms = 0;
    if (ready && delayMs >= 0) {
        usleep(useconds_t(delayMs * 1000));
        kill(pid, SIGKILL);
        ms = bench::elapsedMs(t);
        finished = read(donePipe[0], &mark, 1) == 1;
    } else {
        finished = read(donePipe[0], &mark, 1) == 1; // returns when the work is done
        ms = bench::elapsedMs(t);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(readyPipe[0]);
    close(donePipe[0]);
    if (!ready)
        std::fprintf(stderr, "the child did not open the bank (status %d)\n", status);
    return ms;
}

// What SQLite finds in the file, as the next program to open it would: a hot journal is rolled
// back by this first read. (A journal the child had only begun is cold: SQLite ignores it and the
// next write replaces it.)
bool fileIsIntact(const QString &bank)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(bank.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    auto single = [&](const char *sql) -> QByteArray {
        sqlite3_stmt *s = nullptr;
        QByteArray value;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            value = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return value;
    };
    const QByteArray check = single("PRAGMA integrity_check");
    const QByteArray records = single("SELECT count(*) FROM records");
    const QByteArray numbers = single("SELECT count(*) FROM numbers");
    sqlite3_close(db);
    const bool intact = check == "ok" && records == QByteArray::number(kQuestions) && numbers == QByteArray::number(kQuestions);
    if (!intact)
        std::printf("  integrity_check: %s; records %s, numbers %s\n", check.constData(), records.constData(),
                    numbers.constData());
    return intact;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORKDIR [TRIALS_OF_EACH_KIND]\n", argv[0]);
        return 2;
    }
    const QString work = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const int trials = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    QDir().mkpath(work);
    const QString bank = work + QStringLiteral("/kill_100k.edb");
    if (bench::makeBank(bank, kQuestions).isEmpty()) {
        std::fprintf(stderr, "cannot make the bank\n");
        return 1;
    }
    std::mt19937 random(20261212);
    int failures = 0;

    for (Kind kind : {Kind::Single, Kind::Batch, Kind::HandIn}) {
        const char *name = kind == Kind::Single  ? "single write (添到错题库)"
                           : kind == Kind::Batch ? "batch reset (错题清零)"
                                                 : "exam hand-in (交卷)";
        const auto marks = [&bank, kind] { return kind == Kind::HandIn ? handInMarks(bank) : wrongCounts(bank); };
        // Gives the reset work to do: every other question counted wrong again.
        auto prepare = [&](int round) {
            if (kind != Kind::Batch)
                return;
            BankStore store;
            bench::require(store.openBank(bank), "opening the bank");
            BankStore::Batch batch(store);
            for (int r = 1; r <= kQuestions; r += 2) {
                store.goToRecord(r);
                bench::require(store.writeField(kWrong, qint32(round)), "a count");
            }
            bench::require(batch.commit(), "counting questions wrong");
        };
        // How long the work takes uncut (the median of five runs; disk syncs vary a lot), so
        // that the kills fall inside it.
        bool finished = false;
        std::vector<double> uncut;
        for (int i = 0; i < 5; ++i) {
            prepare(1000 + i);
            uncut.push_back(runChild(bank, kind, 2 + i, -1, finished));
            if (!finished) {
                std::fprintf(stderr, "%s: the uncut run failed\n", name);
                return 1;
            }
        }
        const double fullMs = bench::median(uncut);
        std::vector<qint32> before;
        int sawBefore = 0, sawAfter = 0, killedInside = 0, bad = 0;
        for (int t = 1; t <= trials; ++t) {
            prepare(t);
            before = marks();
            const int record = std::uniform_int_distribution<int>(1, kQuestions)(random);
            std::vector<qint32> after = before;
            if (kind == Kind::Single)
                after[std::size_t(record - 1)] = answerrules::raisedWrongCount(before[std::size_t(record - 1)]);
            else if (kind == Kind::Batch)
                std::fill(after.begin(), after.end(), 0);
            else
                after = {before[0] + 1, before[1] + kHandedIn};

            // Mostly inside the work, some around its end and the commit.
            const double delay = std::uniform_real_distribution<double>(0, fullMs * 1.5)(random);
            runChild(bank, kind, record, delay, finished);
            const bool intact = fileIsIntact(bank);
            const std::vector<qint32> now = marks();
            const char *outcome = now == before ? "before" : now == after ? "after" : "NEITHER";
            sawBefore += now == before;
            sawAfter += now == after && now != before;
            killedInside += !finished;
            const bool good = intact && (now == before || now == after);
            bad += !good;
            std::printf("%s trial %2d: killed %.1f ms into %.1f ms%s; integrity %s; bank %s\n", name, t, delay, fullMs,
                        finished ? " (had finished)" : "", intact ? "ok" : "FAILED", outcome);
        }
        std::printf("%s: %d trials, %d killed inside the work, %d wholly before, %d wholly after, %d damaged\n", name,
                    trials, killedInside, sawBefore, sawAfter, bad);
        failures += bad;
    }
    QFile::remove(bank);
    return failures == 0 ? 0 : 1;
}

#else
int main()
{
    std::fprintf(stderr, "the kill trials need fork and SIGKILL\n");
    return 2;
}
#endif
