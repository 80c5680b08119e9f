#include "singleinstance.h"
#include "support/scripteddialogs.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Role = SingleInstance::Role;

namespace {

constexpr int kWaitMs = 30000;

// A copy of the program holding a data folder in a process of its own (the test stand-in).
class Holder
{
public:
    // Starts it and returns the role it reports ("primary", ...), empty when it did not start.
    // startMs: how long it starts before it runs events (a slow start).
    QString start(const QString &dataDir, int startMs = 0)
    {
        m_process.start(QStringLiteral(TESSARY_SINGLE_HELPER),
                        {QStringLiteral("hold"), dataDir, QString::number(startMs)});
        return readLine();
    }
    qint64 pid() const { return m_process.processId(); }
    QString readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(kWaitMs))
                return {};
        }
        return QString::fromLatin1(m_process.readLine()).trimmed();
    }
    // Ends it at once, as a crash or the task manager would.
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }
    ~Holder() { kill(); }

private:
    QProcess m_process;
};

// Everything below the folder, the folder itself included, with what any write would change:
// size, modification time and bytes.
QStringList snapshot(const QString &folder)
{
    const QDir root(folder);
    auto describe = [&root](const QFileInfo &info) {
        QString line = root.relativeFilePath(info.absoluteFilePath()) + u' ' + QString::number(info.size()) + u' ' +
                       QString::number(info.lastModified().toMSecsSinceEpoch());
        QFile file(info.absoluteFilePath());
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            line +=
                u' ' + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
        return line;
    };
    QStringList lines{describe(QFileInfo(folder))};
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        lines << describe(QFileInfo(it.next()));
    lines.sort();
    return lines;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString lockPath(const QString &dataDir) { return dataDir + QStringLiteral("/tessary.lock"); }

// The bytes of a lock this process writes (and lets go of at once): its id, its program's name,
// this machine's name and ids, for tests to forge locks from.
QByteArray lockThisProcessWrites(const QString &folder)
{
    QLockFile probe(folder + QStringLiteral("/probe.lock"));
    if (!probe.tryLock(0))
        return {};
    QFile file(probe.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A later start in a process of its own (the stand-in's notify); its exit code once it ended.
int notifyExitCode(const QString &dataDir, int answerMs)
{
    QProcess later;
    later.start(QStringLiteral(TESSARY_SINGLE_HELPER), {QStringLiteral("notify"), dataDir, QString::number(answerMs)});
    if (!later.waitForFinished(kWaitMs) || later.exitStatus() != QProcess::NormalExit)
        return -1;
    return later.exitCode();
}

} // namespace

// The real program started a second time on a folder that a running copy holds: it asks that
// copy to come forward and ends at once, leaving every file and folder as it was.
TEST(SingleInstance, SecondStartHandsOverAndWritesNothing)
{
    QTemporaryDir dir;
    const QString data = dir.path();
    ASSERT_TRUE(QDir(data).mkpath(QStringLiteral("tiku")));
    ASSERT_TRUE(writeFile(data + QStringLiteral("/login.ini"), "[a]\r\n\xc3\xdc\xc2\xeb=1\r\n"));
    ASSERT_TRUE(writeFile(data + QStringLiteral("/tiku/old.edb"), "not touched"));
    // The program takes the folder beside its executable as its data folder.
    const QString program = data + u'/' + QFileInfo(QStringLiteral(TESSARY_PROGRAM)).fileName();
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARY_PROGRAM), program));

    Holder first;
    ASSERT_EQ(first.start(data), QStringLiteral("primary"));
    const QStringList before = snapshot(data);

    QProcess second;
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(kWaitMs)) << "the second start did not end by itself";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_EQ(first.readLine(), QStringLiteral("activated"));
    EXPECT_EQ(snapshot(data), before);
}

// A copy killed without a chance to clean up leaves its lock file (and, on Linux, its socket)
// behind: the next start takes the folder over and answers later starts itself.
TEST(SingleInstance, LockOfKilledCopyDoesNotBlockTheNextStart)
{
    QTemporaryDir dir;
    const QString data = dir.path();
    {
        Holder crashed;
        ASSERT_EQ(crashed.start(data), QStringLiteral("primary"));
        crashed.kill();
    }
    ASSERT_FALSE(QDir(data).isEmpty()) << "the killed copy should have left its lock behind";

    SingleInstance next(data);
    ASSERT_EQ(next.tryBecomePrimary(), Role::Primary);
    QSignalSpy asked(&next, &SingleInstance::activationRequested);
    QProcess later;
    later.start(QStringLiteral(TESSARY_SINGLE_HELPER), {QStringLiteral("notify"), data});
    // Events must run here meanwhile: this copy answers from its event loop.
    ASSERT_TRUE(QTest::qWaitFor([&later] { return later.state() == QProcess::NotRunning; }, kWaitMs));
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(later.exitCode(), 0);
}

// Two installed copies (two data folders) run side by side; the socket name follows the folder,
// not how its path is written.
TEST(SingleInstance, EachDataFolderHasItsOwnCopy)
{
    QTemporaryDir one, two;
    Holder holder;
    ASSERT_EQ(holder.start(one.path()), QStringLiteral("primary"));
    SingleInstance other(two.path());
    EXPECT_EQ(other.tryBecomePrimary(), Role::Primary);
    SingleInstance same(one.path());
    EXPECT_EQ(same.tryBecomePrimary(), Role::Secondary);

    const QString name = SingleInstance::serverName(one.path());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^tessary-[0-9a-f]{40}$")).match(name).hasMatch())
        << qPrintable(name);
    EXPECT_NE(SingleInstance::serverName(two.path()), name);
    const QString sibling = one.path() + QStringLiteral("/../") + QFileInfo(one.path()).fileName();
    for (const QString &spelling : QStringList{one.path() + u'/', sibling})
        EXPECT_EQ(SingleInstance::serverName(spelling), name) << qPrintable(spelling);
}

// A copy that holds the folder but does not answer (hung): the later start says the program is
// running, in a message box, and ends with a failure code.
TEST(SingleInstance, UnansweringCopyGetsTheRunningMessage)
{
    QTemporaryDir dir;
    SingleInstance hung(dir.path());
    ASSERT_EQ(hung.tryBecomePrimary(), Role::Primary);
    // This thread runs no events while the later start waits, so the copy above cannot answer.
    SingleInstance later(dir.path());
    ASSERT_EQ(later.tryBecomePrimary(), Role::Secondary);
    ScriptedDialogs dialogs;
    // Still starting (its event loop has not run): waited for as long as the start allowance.
    EXPECT_EQ(handOverToPrimary(later, dialogs, 300ms, 300ms), 1);
    // Taking requests, but its events do not run.
    QCoreApplication::processEvents();
    EXPECT_EQ(handOverToPrimary(later, dialogs, 300ms, 300ms), 1);
    ASSERT_EQ(dialogs.messages.size(), 2);
    for (const auto &message : dialogs.messages) {
        EXPECT_EQ(message.text, QStringLiteral("Tessary 已经在运行。"));
        EXPECT_EQ(message.kind, msg::Buttons::Ok);
    }
}

// A first start slower than the answer allowance: the later start waits for it while it starts
// and is answered once its event loop runs.
TEST(SingleInstance, SlowFirstStartIsWaitedFor)
{
    QTemporaryDir dir;
    Holder slow;
    ASSERT_EQ(slow.start(dir.path(), 2000), QStringLiteral("primary"));
    EXPECT_EQ(notifyExitCode(dir.path(), 300), 0);
    EXPECT_EQ(slow.readLine(), QStringLiteral("activated"));
}

// The first copy dies while the later start waits for it: the later start takes the folder.
TEST(SingleInstance, FirstCopyDyingWhileStartingLeavesTheFolderToTheNext)
{
    QTemporaryDir dir;
    Holder slow;
    ASSERT_EQ(slow.start(dir.path(), 600000), QStringLiteral("primary"));
    QProcess later;
    later.start(QStringLiteral(TESSARY_SINGLE_HELPER), {QStringLiteral("notify"), dir.path()});
    ASSERT_TRUE(later.waitForStarted(kWaitMs));
    slow.kill();
    ASSERT_TRUE(later.waitForFinished(kWaitMs));
    EXPECT_EQ(later.exitCode(), 2);
}

// Lock files no live copy holds are taken over, whatever they name: a live copy's lock copied
// with its folder among them, which once kept the copy from starting for good.
TEST(SingleInstance, LocksNoCopyHoldsAreTakenOver)
{
    QTemporaryDir dir, otherFolder;
    // A lock this process wrote and let go: its id, its program name, this machine.
    const QByteArray ownLock = lockThisProcessWrites(dir.path());
    QList<QByteArray> lines = ownLock.split('\n');
    ASSERT_GE(lines.size(), 3);
    Holder live; // a live copy of the stand-in, on a folder of its own
    ASSERT_EQ(live.start(otherFolder.path()), QStringLiteral("primary"));
    QList<QByteArray> liveLines = lines;
    liveLines[0] = QByteArray::number(live.pid());
    liveLines[1] = QFileInfo(QStringLiteral(TESSARY_SINGLE_HELPER)).fileName().toUtf8();
    QList<QByteArray> otherHost = liveLines;
    otherHost[2] = "另一台电脑";
    for (qsizetype i = 3; i < otherHost.size(); ++i) // the toolkit's machine and boot ids
        if (!otherHost[i].isEmpty())
            otherHost[i] = QByteArray(otherHost[i].size(), 'f');

    struct Case {
        const char *what;
        QByteArray content;
        Role role;
    };
    const Case cases[] = {
        {"this process's own id", ownLock, Role::Primary},
        {"another machine's name", otherHost.join('\n'), Role::Primary},
        {"an empty file", QByteArray(), Role::Primary},
        {"no process id", "tessary\nhost\n", Role::Primary},
        {"a live copy's lock, copied with its folder", liveLines.join('\n'), Role::Primary},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(writeFile(lockPath(dir.path()), c.content)) << c.what;
        SingleInstance instance(dir.path());
        EXPECT_EQ(instance.tryBecomePrimary(), c.role) << c.what;
        if (c.role == Role::Primary) {
            // Taken over means rewritten by this process.
            QLockFile check(lockPath(dir.path()));
            qint64 pid = 0;
            EXPECT_TRUE(check.getLockInfo(&pid, nullptr, nullptr)) << c.what;
            EXPECT_EQ(pid, QCoreApplication::applicationPid()) << c.what;
        }
    }
    // The copies this process holds are its own, though the lock names this process.
    SingleInstance first(dir.path()), second(dir.path());
    QFile::remove(lockPath(dir.path()));
    ASSERT_EQ(first.tryBecomePrimary(), Role::Primary);
    EXPECT_EQ(second.tryBecomePrimary(), Role::Secondary);
}

// A lock written on another computer is asked about once, with 否 as the default: on a network
// drive that computer's copy may be running. 是 takes the folder over (a USB stick pulled from a
// running computer); 否 leaves the lock as it is and ends the start.
TEST(SingleInstance, ALockFromAnotherComputerIsAskedAbout)
{
    QTemporaryDir dir;
    const QByteArray ownLock = lockThisProcessWrites(dir.path());
    QList<QByteArray> lines = ownLock.split('\n');
    ASSERT_GE(lines.size(), 3);
    lines[0] = "4242";
    lines[2] = "办公室电脑";
    for (qsizetype i = 3; i < lines.size(); ++i) // the toolkit's machine and boot ids
        if (!lines[i].isEmpty())
            lines[i] = QByteArray(lines[i].size(), 'f');
    const QByteArray foreign = lines.join('\n');
    EXPECT_EQ(SingleInstance::foreignLockQuestion(QStringLiteral("办公室电脑")),
              QStringLiteral("此文件夹可能正被另一台电脑（办公室电脑）上的Tessary使用。同时使用会损坏题库。仍要打开吗？"));
    for (const bool takeOver : {false, true}) {
        SCOPED_TRACE(takeOver);
        ASSERT_TRUE(writeFile(lockPath(dir.path()), foreign));
        SingleInstance instance(dir.path());
        QStringList asked;
        instance.setForeignLockQuestion([&asked, takeOver](const QString &host) {
            asked.append(host);
            return takeOver;
        });
        EXPECT_EQ(instance.tryBecomePrimary(), takeOver ? Role::Primary : Role::Declined);
        EXPECT_EQ(instance.tryBecomePrimary(), takeOver ? Role::Primary : Role::Declined);
        EXPECT_EQ(asked, QStringList{QStringLiteral("办公室电脑")}); // once
        QFile file(lockPath(dir.path()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        if (takeOver)
            EXPECT_NE(file.readAll(), foreign);
        else
            EXPECT_EQ(file.readAll(), foreign);
    }
}

// Whatever a live copy's lock file is made to say, the system keeps it while the copy lives.
TEST(SingleInstance, LiveCopysLockIsNeverTaken)
{
    QTemporaryDir dir;
    Holder live;
    ASSERT_EQ(live.start(dir.path()), QStringLiteral("primary"));
    // On Windows the holder's file cannot be written at all.
    if (!writeFile(lockPath(dir.path()), QByteArray::number(QCoreApplication::applicationPid()) + "\nx\nelsewhere\n"))
        GTEST_SKIP() << "the lock file of a live copy cannot be written here";
    SingleInstance later(dir.path());
    EXPECT_EQ(later.tryBecomePrimary(), Role::Secondary);
}

// Where no lock file can be made the program runs as it always has: unguarded, writing nothing.
TEST(SingleInstance, FolderWithoutRoomForTheLockRunsUnguarded)
{
    QTemporaryDir dir;
    const QString readOnly = dir.path() + QStringLiteral("/readonly");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    // The superuser writes into read-only folders anyway; only a missing folder is tried then.
    const bool readOnlyHolds = !writeFile(readOnly + QStringLiteral("/probe"), "x");
    for (const QString &folder : QStringList{dir.path() + QStringLiteral("/missing"), readOnly}) {
        if (folder == readOnly && !readOnlyHolds)
            continue;
        SingleInstance first(folder), second(folder);
        EXPECT_EQ(first.tryBecomePrimary(), Role::Unguarded) << qPrintable(folder);
        EXPECT_EQ(second.tryBecomePrimary(), Role::Unguarded) << qPrintable(folder);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/missing")));
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Unguarded, the local server alone keeps the folder to one copy: a later start is answered by
// the running copy and ends; with none running it runs on.
TEST(SingleInstance, WithoutALockTheRunningCopyStillAnswers)
{
    QTemporaryDir dir;
    const QString missing = dir.path() + QStringLiteral("/missing"); // no lock can be made there
    EXPECT_EQ(notifyExitCode(missing, 2000), 4);
    Holder running;
    ASSERT_EQ(running.start(missing), QStringLiteral("unguarded"));
    EXPECT_EQ(notifyExitCode(missing, 5000), 0);
    EXPECT_EQ(running.readLine(), QStringLiteral("activated"));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// What a request brings forward: the active window, but an open modal window before it, since
// that one has to stay on top.
TEST(SingleInstance, ModalWindowComesForwardFirst)
{
    QTemporaryDir dir;
    SingleInstance instance(dir.path());
    ASSERT_EQ(instance.tryBecomePrimary(), Role::Primary);
    QWidget back, front;
    back.show();
    front.show();
    front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
    EXPECT_EQ(instance.frontmostWindow(), &front);

    QWidget modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    EXPECT_EQ(instance.frontmostWindow(), &modal);
    modal.close();
    EXPECT_EQ(instance.frontmostWindow(), &front);
}
