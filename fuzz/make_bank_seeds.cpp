// Writes the seed banks of the bank fuzz target into a folder: banks made by the store itself,
// then rewritten with the smallest page size so that a mutation lands in a structure more often
// than in the padding of a large page.
//
// Usage: make_bank_seeds FOLDER
#include "bankstore.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <cstdio>

namespace {

struct Seed {
    const char *name;
    int questions;
    int stemRepeat; // a long stem spills into overflow pages
};

bool makeSeed(const QString &path, const Seed &seed)
{
    QFile::remove(path);
    BankStore store;
    if (!store.createBank(path, bankSchema()) || !store.openBank(path))
        return false;
    {
        BankStore::Batch batch(store);
        for (int i = 1; i <= seed.questions; ++i) {
            if (!store.addBlankRecord() || !store.writeField(QString::fromUtf16(bankfield::id), qint32(i))
                || !store.writeField(QString::fromUtf16(bankfield::stem),
                                     QString(QStringLiteral("第%1题：").arg(i) + QString(seed.stemRepeat, u'题')))
                || !store.writeField(QString::fromUtf16(bankfield::options), QStringLiteral("A．甲\nB．乙\nC．丙\nD．丁"))
                || !store.writeField(QString::fromUtf16(bankfield::answer), i % 2 ? QStringLiteral("A") : QStringLiteral("BD"))
                || !store.writeField(QString::fromUtf16(bankfield::wrongCount), qint32(i % 3)))
                return false;
        }
        if (!batch.commit())
            return false;
    }
    store.closeBank(path);

    sqlite3 *db = nullptr;
    bool done = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
                && sqlite3_exec(db, "PRAGMA page_size=512; VACUUM", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    // The seed must still be a bank the store opens.
    BankStore check;
    return done && check.openBank(path) && check.recordCount() == seed.questions;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const Seed seeds[] = {{"empty", 0, 0}, {"three", 3, 4}, {"long-stem", 2, 700}, {"twenty", 20, 10}};
    for (const Seed &seed : seeds) {
        if (!makeSeed(QDir(folder).filePath(QString::fromLatin1(seed.name) + QStringLiteral(".edb")), seed)) {
            std::fprintf(stderr, "could not make the seed %s\n", seed.name);
            return 1;
        }
    }
    return 0;
}
