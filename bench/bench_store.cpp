// Figures of the record store on a bank of 100,000 questions: filling it in one batch (against a
// bare SQLite loop doing the same inserts), opening it, walking it record by record, single
// durable writes and a batch of writes over every record. Times are wall-clock milliseconds.
//
// Usage: bench_store WORKDIR   (prints "name: value unit" lines)
#include "store/bankstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kQuestions = 100000;

struct Question {
    QString stem, options, answer;
};

// Texts shaped like a real bank: a stem of 30 to 120 Chinese characters with some digits and
// punctuation, four option lines, one to four answer letters.
std::vector<Question> makeQuestions(int n)
{
    static const QString pool = QStringLiteral(
        "根据安全生产法规定企业应当建立健全责任制度组织制定操作规程保证资金投入教育培训事故隐患排查"
        "治理应急预案演练设备设施维护检测作业人员必须持证上岗下列说法正确的是哪些关于电气防火防爆"
        "措施中不属于基本要求的是什么情况下应立即停止作业并报告现场负责人员");
    static const QString punctuation = QStringLiteral("，。、；：（）");
    std::mt19937 random(20240601);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    auto phrase = [&](int length) {
        QString s;
        s.reserve(length + 8);
        for (int i = 0; i < length; ++i) {
            s.append(pool[pick(0, int(pool.size()) - 1)]);
            if (pick(0, 15) == 0)
                s.append(punctuation[pick(0, int(punctuation.size()) - 1)]);
        }
        return s;
    };
    std::vector<Question> questions;
    questions.reserve(std::size_t(n));
    static const char *letters[] = {"A", "B", "C", "D", "AB", "ACD", "BC", "ABCD"};
    for (int i = 1; i <= n; ++i) {
        Question q;
        q.stem = QString::number(i) + QStringLiteral("．") + phrase(pick(30, 120)) + QStringLiteral("（　　）");
        for (const char *option : {"A．", "B．", "C．", "D．"})
            q.options += QString::fromUtf8(option) + phrase(pick(4, 14)) + QStringLiteral("\r\n");
        q.answer = QString::fromLatin1(letters[pick(0, 7)]);
        questions.push_back(std::move(q));
    }
    return questions;
}

void print(const char *name, double value, const char *unit) { std::printf("%s: %.1f %s\n", name, value, unit); }

double elapsedMs(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// The best of three runs: on a shared machine the slower runs measure the neighbours.
template <typename Run>
double best(Run &&run)
{
    double ms = run();
    for (int i = 1; i < 3; ++i)
        ms = std::min(ms, run());
    return ms;
}

void removeBank(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// The same rows through SQLite alone: one table of the same shape, one transaction, one prepared
// insert, the texts handed over as UTF-8 as the store does.
double bareSqliteFill(const QString &path, const std::vector<Question> &questions)
{
    removeBank(path);
    QElapsedTimer t;
    t.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                     "CREATE TABLE records(rec INTEGER PRIMARY KEY, c1 INTEGER NOT NULL DEFAULT 0,"
                     " c2 TEXT NOT NULL DEFAULT '', c3 TEXT NOT NULL DEFAULT '', c4 TEXT NOT NULL DEFAULT '',"
                     " c5 INTEGER NOT NULL DEFAULT 0); BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO records VALUES(?,?,?,?,?,?)", -1, &insert, nullptr);
    int rec = 0;
    for (const Question &q : questions) {
        ++rec;
        const QByteArray stem = q.stem.toUtf8(), options = q.options.toUtf8(), answer = q.answer.toUtf8();
        sqlite3_bind_int(insert, 1, rec);
        sqlite3_bind_int(insert, 2, rec);
        sqlite3_bind_text(insert, 3, stem.constData(), int(stem.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, options.constData(), int(options.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, answer.constData(), int(answer.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 6, 0);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return elapsedMs(t);
}

double storeFill(const QString &path, const std::vector<Question> &questions)
{
    removeBank(path);
    QElapsedTimer t;
    t.start();
    BankStore store;
    if (!store.createBank(path, bankSchema()) || !store.openBank(path)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
        return -1;
    }
    const QString id = QStringLiteral("ID"), stem = QStringLiteral("题目"), options = QStringLiteral("选项"),
                  answer = QStringLiteral("答案");
    BankStore::Batch batch(store);
    store.clearRecords();
    qint32 n = 0;
    for (const Question &q : questions) {
        store.addBlankRecord();
        store.writeField(id, ++n);
        store.writeField(stem, q.stem);
        store.writeField(options, q.options);
        store.writeField(answer, q.answer);
    }
    if (!batch.commit())
        std::fprintf(stderr, "fill commit failed\n");
    store.closeBank(path);
    return elapsedMs(t);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORKDIR\n", argv[0]);
        return 2;
    }
    const QString work = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(work);
    const QString bank = work + QStringLiteral("/bench_100k.edb");
    const QString bare = work + QStringLiteral("/bench_100k_sqlite.db");
    const QString wrong = QStringLiteral("错误次数");

    const std::vector<Question> questions = makeQuestions(kQuestions);

    // The best of three runs each, taken in turn, so that a busy machine skews neither side.
    double storeMs = 0, sqliteMs = 0;
    for (int run = 0; run < 3; ++run) {
        const double s = storeFill(bank, questions), q = bareSqliteFill(bare, questions);
        storeMs = run == 0 ? s : std::min(storeMs, s);
        sqliteMs = run == 0 ? q : std::min(sqliteMs, q);
    }
    print("store.fill_100k_ms", storeMs, "ms");
    print("sqlite.fill_100k_ms", sqliteMs, "ms");
    print("store.fill_ratio", sqliteMs > 0 ? storeMs / sqliteMs : 0, "x");

    {
        BankStore check;
        if (!check.openBank(bank) || check.recordCount() != kQuestions) {
            std::fprintf(stderr, "bank did not open with %d records\n", kQuestions);
            return 1;
        }
    }
    print("store.open_100k_ms", best([&] {
              BankStore store;
              QElapsedTimer t;
              t.start();
              store.openBank(bank);
              return elapsedMs(t);
          }),
          "ms");
    print("store.walk_100k_ms", best([&] {
              BankStore store;
              store.openBank(bank);
              QElapsedTimer t;
              t.start();
              qint64 sum = 0;
              const int count = store.recordCount();
              for (int r = 1; r <= count; ++r) {
                  store.goToRecord(r);
                  sum += store.readField(wrong).toInt();
              }
              const double ms = elapsedMs(t);
              if (sum != 0)
                  std::fprintf(stderr, "unexpected wrong counts\n");
              return ms;
          }),
          "ms");
    {
        // Each write is its own commit, synced to disk: the figure is mostly the disk's sync time.
        BankStore store;
        store.openBank(bank);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 1000; ++i) {
            store.goToRecord(1 + i * 97);
            store.writeField(wrong, qint32(1));
        }
        print("store.write_1k_ms", elapsedMs(t), "ms");
    }
    qint32 round = 0;
    print("store.batch_write_100k_ms", best([&] {
              // A new value for every record each round, so that every write changes the bank.
              ++round;
              BankStore store;
              store.openBank(bank);
              QElapsedTimer t;
              t.start();
              BankStore::Batch batch(store);
              const int count = store.recordCount();
              for (int r = 1; r <= count; ++r) {
                  store.goToRecord(r);
                  store.writeField(wrong, round);
              }
              const bool committed = batch.commit();
              const double ms = elapsedMs(t);
              if (!committed)
                  std::fprintf(stderr, "batch commit failed\n");
              return ms;
          }),
          "ms");
    removeBank(bank);
    removeBank(bare);
    return 0;
}
