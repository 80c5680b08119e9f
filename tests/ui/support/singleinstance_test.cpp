#include "singleinstance.h"
#include "support/scripteddialogs.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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
    QString start(const QString &dataDir)
    {
        m_process.start(QStringLiteral(TESSARY_SINGLE_HELPER), {QStringLiteral("hold"), dataDir});
        return readLine();
    }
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
    EXPECT_EQ(handOverToPrimary(later, dialogs, 300ms), 1);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Tessary 已经在运行。"));
    EXPECT_EQ(dialogs.messages[0].kind, msg::kOk);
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
