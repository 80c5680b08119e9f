#include "corefixtures.h"

#include "layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QDirIterator>

#include <gtest/gtest.h>
#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#endif

bool makeBank(const QString &path, const QList<QuestionRow> &questions)
{
    BankStore store;
    if (!store.createBank(path, bankSchema()) || !store.openBank(path))
        return false;
    BankStore::Batch batch(store);
    for (int i = 0; i < questions.size(); ++i) {
        const QuestionRow &q = questions[i];
        if (!store.addBlankRecord() || !store.writeField(QStringLiteral("ID"), qint32(i + 1))
            || !store.writeField(QStringLiteral("题目"), q.stem) || !store.writeField(QStringLiteral("选项"), q.options)
            || !store.writeField(QStringLiteral("答案"), q.answer)
            || !store.writeField(QStringLiteral("错误次数"), qint32(q.wrongCount)))
            return false;
    }
    const bool done = batch.commit();
    store.closeBank(path);
    return done;
}

bool alterBank(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    const bool done = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                      && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

QByteArray bankValue(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    QByteArray value;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        value = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QuestionRow> sampleQuestions(int n)
{
    static const char16_t *answers[] = {u"A", u"B", u"C", u"D"};
    QList<QuestionRow> rows;
    for (int i = 1; i <= n; ++i)
        rows.append({QStringLiteral("题目%1").arg(i), QStringLiteral("A.甲 B.乙 C.丙 D.丁"),
                     QString::fromUtf16(answers[(i - 1) % 4]), 0});
    return rows;
}

QList<int> recordsInOrder(int n)
{
    QList<int> records;
    for (int r = 1; r <= n; ++r)
        records.append(r);
    return records;
}

void setPaperQuestions(PaperState &paper, const QList<QuestionRow> &rows, const QList<int> &records)
{
    paper.questionCount = int(records.size());
    paper.questionRecords.reset(int(rows.size()));
    paper.correctAnswers.reset(paper.questionCount);
    paper.userAnswers.reset(paper.questionCount, QString::fromUtf16(kUnanswered));
    for (int k = 1; k <= paper.questionCount; ++k) {
        paper.questionRecords[k] = records[k - 1];
        paper.correctAnswers[k] = rows[records[k - 1] - 1].answer;
    }
}

QString makeBankPath(const QString &runDir, const QString &bank, const QString &user)
{
    QDir().mkpath(layout::bankFolder(runDir, user));
    return layout::bankPath(runDir, user, bank);
}

void processEvents()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString corpusDir()
{
    const QString dir = QString::fromLocal8Bit(qgetenv("TESSARY_CORPUS_DIR"));
    return (!dir.isEmpty() && QFileInfo(dir).isDir()) ? QDir::cleanPath(dir) : QString();
}

QString sourceDir()
{
    const QString dir = QString::fromLocal8Bit(qgetenv("TESSARY_SOURCE_DIR"));
    if (dir.isEmpty())
        ADD_FAILURE() << "TESSARY_SOURCE_DIR is not set: run the test through ctest, or set it to the project folder";
    return dir;
}

#ifdef Q_OS_LINUX
namespace {
// A mount namespace of this process's own, so that mounts vanish with it.
bool ownMountNamespace()
{
    static const bool own = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return own;
}
} // namespace

SmallDisk::SmallDisk(const QString &folder, int kib) : m_folder(QFile::encodeName(folder))
{
    const QByteArray size = "size=" + QByteArray::number(kib) + "k";
    m_mounted = ownMountNamespace() && ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, size.constData()) == 0;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(m_folder.constData(), MNT_DETACH);
}

void SmallDisk::fill(const QString &path) const
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'x');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    const char one = 'x';
    while (::write(fd, &one, 1) > 0) {
    }
    ::close(fd);
}

ReadOnlyFolder::ReadOnlyFolder(const QString &folder) : m_folder(QFile::encodeName(folder))
{
    m_mounted = ownMountNamespace() && ::mount(m_folder.constData(), m_folder.constData(), nullptr, MS_BIND, nullptr) == 0;
    if (m_mounted
        && ::mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        ::umount2(m_folder.constData(), MNT_DETACH);
        m_mounted = false;
    }
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_mounted)
        ::umount2(m_folder.constData(), MNT_DETACH);
}
#endif

#ifdef Q_OS_UNIX
BankLockedElsewhere::BankLockedElsewhere(const QString &path)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return;
    const QByteArray name = path.toUtf8();
    m_child = ::fork();
    if (m_child == 0) {
        ::close(ready[0]);
        sqlite3 *db = nullptr;
        const bool locked = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                            && sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        const char mark = locked ? 'y' : 'n';
        if (::write(ready[1], &mark, 1) != 1 || !locked)
            ::_exit(1);
        for (;;)
            ::pause(); // holds the lock until killed
    }
    ::close(ready[1]);
    char mark = 'n';
    m_held = m_child > 0 && ::read(ready[0], &mark, 1) == 1 && mark == 'y';
    ::close(ready[0]);
}

BankLockedElsewhere::~BankLockedElsewhere()
{
    if (m_child <= 0)
        return;
    ::kill(m_child, SIGKILL);
    ::waitpid(m_child, nullptr, 0);
}
#endif

QMap<QString, QByteArray> folderBytes(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), fileBytes(path));
    }
    return files;
}

bool reimportBlankRecords(BankStore &store, int count)
{
    BankStore::Batch batch(store);
    if (!store.clearRecords())
        return false;
    for (int i = 1; i <= count; ++i)
        if (!store.addBlankRecord() || !store.writeField(QStringLiteral("ID"), qint32(i)))
            return false;
    return batch.commit();
}

std::vector<importrules::ImportedQuestion> questionList(const importrules::QuestionSource &source)
{
    std::vector<importrules::ImportedQuestion> list;
    list.reserve(std::size_t(source.size()));
    for (int i = 0; i < source.size(); ++i)
        list.push_back(source.at(i));
    return list;
}
