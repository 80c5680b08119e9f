// Figures of the record store on a bank of 100,000 questions: filling it in one batch (against a
// bare SQLite loop doing the same inserts), opening it, walking it record by record, single
// durable writes and a batch of writes over every record. Times are wall-clock milliseconds.
//
// Usage: bench_store WORKDIR   (prints "name: value unit" lines)
#include "benchsupport.h"
#include "bankstore.h"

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
double bareSqliteFill(const QString &path, const std::vector<bench::Question> &questions)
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
    for (const bench::Question &q : questions) {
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
    return bench::elapsedMs(t);
}

double storeFill(const QString &path, const std::vector<bench::Question> &questions)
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
    bench::require(store.clearRecords(), "clearing the bank");
    qint32 n = 0;
    for (const bench::Question &q : questions)
        bench::require(store.addBlankRecord() && store.writeField(id, ++n) && store.writeField(stem, q.stem)
                           && store.writeField(options, q.options) && store.writeField(answer, q.answer),
                       "filling the bank");
    if (!batch.commit())
        std::fprintf(stderr, "fill commit failed\n");
    store.closeBank(path);
    return bench::elapsedMs(t);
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

    const std::vector<bench::Question> questions = bench::makeQuestions(kQuestions);

    // The best of three runs each, taken in turn, so that a busy machine skews neither side.
    double storeMs = 0, sqliteMs = 0;
    for (int run = 0; run < 3; ++run) {
        const double s = storeFill(bank, questions), q = bareSqliteFill(bare, questions);
        storeMs = run == 0 ? s : std::min(storeMs, s);
        sqliteMs = run == 0 ? q : std::min(sqliteMs, q);
    }
    bench::print("store.fill_100k_ms", storeMs, "ms");
    bench::print("sqlite.fill_100k_ms", sqliteMs, "ms");
    bench::print("store.fill_ratio", sqliteMs > 0 ? storeMs / sqliteMs : 0, "x");

    {
        BankStore check;
        if (!check.openBank(bank) || check.recordCount() != kQuestions) {
            std::fprintf(stderr, "bank did not open with %d records\n", kQuestions);
            return 1;
        }
    }
    bench::print("store.open_100k_ms", best([&] {
              BankStore store;
              QElapsedTimer t;
              t.start();
              bench::require(store.openBank(bank), "opening the bank");
              return bench::elapsedMs(t);
          }),
          "ms");
    bench::print("store.walk_100k_ms", best([&] {
              BankStore store;
              bench::require(store.openBank(bank), "opening the bank");
              QElapsedTimer t;
              t.start();
              qint64 sum = 0;
              const int count = store.recordCount();
              for (int r = 1; r <= count; ++r) {
                  store.goToRecord(r);
                  sum += store.readField(wrong).toInt();
              }
              const double ms = bench::elapsedMs(t);
              if (sum != 0)
                  std::fprintf(stderr, "unexpected wrong counts\n");
              return ms;
          }),
          "ms");
    {
        // Each write is its own commit, synced to disk: the figure is mostly the disk's sync time.
        BankStore store;
        bench::require(store.openBank(bank), "opening the bank");
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 1000; ++i) {
            store.goToRecord(1 + i * 97);
            bench::require(store.writeField(wrong, qint32(1)), "a single write");
        }
        bench::print("store.write_1k_ms", bench::elapsedMs(t), "ms");
    }
    qint32 round = 0;
    bench::print("store.batch_write_100k_ms", best([&] {
              // A new value for every record each round, so that every write changes the bank.
              ++round;
              BankStore store;
              bench::require(store.openBank(bank), "opening the bank");
              QElapsedTimer t;
              t.start();
              BankStore::Batch batch(store);
              const int count = store.recordCount();
              for (int r = 1; r <= count; ++r) {
                  store.goToRecord(r);
                  bench::require(store.writeField(wrong, round), "a write in the batch");
              }
              const bool committed = batch.commit();
              const double ms = bench::elapsedMs(t);
              if (!committed)
                  std::fprintf(stderr, "batch commit failed\n");
              return ms;
          }),
          "ms");
    removeBank(bank);
    removeBank(bare);
    return 0;
}
