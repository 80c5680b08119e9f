// libFuzzer target: the record store on damaged bank files. Each input is written as a bank file
// and opened through the store; a bank the store accepts is used as the windows use it: walked
// record by record, read column by column, written one field at a time and in a batch. The store
// may refuse any of it, but must never crash, read out of bounds or report figures that do not
// hold together.
#include "bankstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> folder;
QString bankPath;

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void useBank(BankStore &store)
{
    const int n = store.recordCount();
    check(n >= 0);
    for (const FieldDef &f : bankSchema()) {
        // A column is whole or, when the store met damage on the way, empty.
        const qsizetype got = store.readColumn(f.name).size();
        check(got == 0 || got == n);
    }
    for (int r = 0; r <= n + 1 && r <= 40; ++r) {
        check(store.goToRecord(r));
        for (const FieldDef &f : bankSchema())
            (void)store.readField(f.name);
    }
    // A damaged bank may refuse any write: what counts here is that none crashes or corrupts.
    store.goToRecord(n);
    (void)store.writeField(QString::fromUtf16(bankfield::wrongCount), qint32(3));
    (void)store.writeField(QString::fromUtf16(bankfield::answer), QStringLiteral("ABCDEFG"));
    {
        BankStore::Batch batch(store);
        if (store.addBlankRecord()) {
            (void)store.writeField(QString::fromUtf16(bankfield::id), qint32(n + 1));
            (void)store.writeField(QString::fromUtf16(bankfield::stem), QStringLiteral("新题目"));
            check(store.recordCount() == n + 1);
        }
        if (n % 2 == 0)
            (void)batch.commit();
    }
    check(store.recordCount() >= n);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The store syncs every write: on a memory file system that costs next to nothing.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/tessary-fuzz-bank-XXXXXX"));
    bankPath = folder->filePath(QStringLiteral("bank.edb"));
    std::atexit([] { folder.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QFile::remove(bankPath + QStringLiteral("-journal"));
    {
        QFile file(bankPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    BankStore store;
    if (store.openBank(bankPath))
        useBank(store);
    return 0;
}
