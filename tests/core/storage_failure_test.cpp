// What every write of the program tells the user when the storage fails under it (a full disk,
// a read-only folder, a bank another program holds), and that no file changes meanwhile.
#include "banksettings.h"
#include "bankstore.h"
#include "export/wrongbookexport.h"
#include "import/importrules.h"
#include "login/userrules.h"
#include "layout.h"
#include "paper/paperdraw.h"
#include "paper/paperrun.h"
#include "profile.h"
#include "scorehistory.h"
#include "support/corefixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#ifdef Q_OS_LINUX

namespace {

const QString kWrong = QString::fromUtf16(bankfield::wrongCount);

// The program's folder with a bank, both profile files and an earlier export.
struct Folder {
    explicit Folder(const QString &runDir) : runDir(runDir), bank(layout::bankPath(runDir, QString(), QStringLiteral("题库")))
    {
        QList<QuestionRow> rows = sampleQuestions(3);
        rows[1].wrongCount = 2;
        EXPECT_TRUE(QDir().mkpath(layout::bankRoot(runDir)));
        EXPECT_TRUE(makeBank(bank, rows));
        EXPECT_TRUE(banksettings::saveStartQuestion(runDir, QString(), bank, 2));
        EXPECT_TRUE(writeProfileValue(layout::loginIniPath(runDir), QStringLiteral("张三"), QStringLiteral("密码"),
                                      QStringLiteral("1")));
        QFile old(exportPath());
        EXPECT_TRUE(old.open(QIODevice::WriteOnly) && old.write("an earlier export") > 0);
    }
    QString exportPath() const { return runDir + QStringLiteral("/错题.xlsx"); }

    QString runDir;
    QString bank;
};

// What each action of the program tells when it fails, in the order run(): a wrong-answer count
// raised ("添到错题库"), the wrong-question book cleared ("错题清零"), a hand-in's history entry,
// an import over the bank, an import of a new bank, the practice position, a new user, the export.
struct Told {
    QString raise, reset, history;
    QStringList importOver, importNew;
    QString position, user, exported;
    QString addedUser; // what "添加" says
};

Told run(BankStore &store, const Folder &f)
{
    Told told;
    const auto text = [&store](bool done) { return done ? QStringLiteral("done") : store.lastErrorText(); };
    const auto cause = [](const fileops::WriteResult &r) { return r ? QStringLiteral("done") : fileops::storageCauseText(r.cause); };
    EXPECT_TRUE(store.openBank(f.bank)) << store.lastErrorText().toStdString();
    EXPECT_TRUE(store.goToRecord(1));
    told.raise = text(store.writeField(kWrong, qint32(1)));
    told.reset = text(paperdraw::resetWrongCounts(store));
    told.history = text(scorehistory::append(store, {QDateTime(QDate(2026, 3, 1), QTime(9, 0)), {}, 3, 3, 2, 66.7, 40, std::nullopt, {}}));
    const std::vector<importrules::ImportedQuestion> questions{{1, QStringLiteral("新题"), QStringLiteral("A．是 B．否"), QStringLiteral("A")}};
    told.importOver = importrules::importQuestions(store, f.runDir, QString(), QStringLiteral("题库"), questions).messages;
    told.importNew = importrules::importQuestions(store, f.runDir, QString(), QStringLiteral("新题库"), questions).messages;
    told.position = cause(banksettings::saveStartQuestion(f.runDir, QString(), f.bank, 3));
    told.user = cause(writeProfileValue(layout::loginIniPath(f.runDir), QStringLiteral("李四"), QStringLiteral("密码"), QStringLiteral("2")));
    fileops::StorageCause addCause = fileops::StorageCause::None;
    const users::AddResult added = users::addUser(f.runDir, QStringLiteral("王五"), QStringLiteral("pw"), &addCause);
    told.addedUser = users::addRefusalText(added, QStringLiteral("王五"), addCause);
    told.exported = cause(wrongbook::writeWorkbook(f.exportPath(), {{2, QStringLiteral("题目2"), QStringLiteral("A.甲"), QStringLiteral("B"), 2}}));
    return told;
}

// A known cause is named as itself, never as an unknown error; importing again is suggested only
// where it can help (room freed on a full disk), not for a folder that cannot be written.
void expectTold(const Told &told, const QString &cause, bool retryHelps)
{
    const QString tryAgain = retryHelps ? QStringLiteral("\r\n请再导入一次试试！") : QString();
    EXPECT_EQ(told.raise, cause);
    EXPECT_EQ(told.reset, cause);
    EXPECT_EQ(told.history, cause);
    EXPECT_EQ(told.importOver, QStringList{cause + tryAgain});
    EXPECT_EQ(told.importNew,
              (QStringList{QStringLiteral("创建数据库失败！"), QStringLiteral("创建数据库失败：") + cause + tryAgain}));
    EXPECT_EQ(told.position, cause);
    EXPECT_EQ(told.user, cause);
    EXPECT_EQ(told.exported, cause);
    EXPECT_EQ(told.addedUser, QStringLiteral("保存用户信息出错！\r\n") + cause);
}

TEST(StorageFailure, AFullDiskIsNamedAndChangesNoFile)
{
    QTemporaryDir dir;
    const QString disk = dir.filePath(QStringLiteral("盘"));
    ASSERT_TRUE(QDir().mkdir(disk));
    SmallDisk small(disk, 256);
    if (!small.mounted())
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    const Folder f(disk);
    small.fill(disk + QStringLiteral("/filler"));
    const auto before = folderBytes(disk);
    BankStore store;
    expectTold(run(store, f), QStringLiteral("磁盘空间不足"), true);
    store.closeBank(f.bank);
    EXPECT_EQ(folderBytes(disk), before);
}

TEST(StorageFailure, AReadOnlyFolderIsNamedAndChangesNoFile)
{
    QTemporaryDir dir;
    const Folder f(dir.path());
    ReadOnlyFolder readOnly(dir.path());
    if (!readOnly.mounted())
        GTEST_SKIP() << "a read-only mount is not permitted here";
    const auto before = folderBytes(dir.path());
    BankStore store;
    expectTold(run(store, f), QStringLiteral("文件夹没有写入权限"), false);
    store.closeBank(f.bank);
    EXPECT_EQ(folderBytes(dir.path()), before);
}

// A practice run on a folder that cannot be written says so once, as it opens; its answers then
// fail alike and are not told one by one.
TEST(StorageFailure, ARunOnAReadOnlyFolderSaysSoOnce)
{
    QTemporaryDir dir;
    const Folder f(dir.path());
    ReadOnlyFolder readOnly(dir.path());
    if (!readOnly.mounted())
        GTEST_SKIP() << "a read-only mount is not permitted here";
    BankStore store;
    PaperState paper;
    paper.kind = RunKind::MockPractice;
    setPaperQuestions(paper, sampleQuestions(3), recordsInOrder(3));
    PaperRun run(store);
    run.open(paper, {dir.path(), QString(), f.bank});
    EXPECT_EQ(run.takeLearningFailure(), QStringLiteral("该文件夹不能写入，本次练习的记录不会保存。"));
    for (int i = 0; i < 2; ++i) {
        run.toggleOption(0);
        run.next(); // marks: the schedule cannot be written
        EXPECT_EQ(run.takeLearningFailure(), QString());
        run.next();
    }
}

TEST(StorageFailure, ABankAnotherProgramHoldsIsNamedAndLeftAsItWas)
{
    QTemporaryDir dir;
    const Folder f(dir.path());
    BankStore store;
    ASSERT_TRUE(store.openBank(f.bank)); // opened before the other program took it
    const QByteArray before = fileBytes(f.bank);
    BankLockedElsewhere other(f.bank);
    ASSERT_TRUE(other.held());
    const Told told = run(store, f);
    const QString inUse = QStringLiteral("文件正被其他程序使用");
    EXPECT_EQ(told.raise, inUse);
    EXPECT_EQ(told.reset, inUse);
    EXPECT_EQ(told.history, inUse);
    EXPECT_EQ(told.importOver, QStringList{inUse + QStringLiteral("\r\n请再导入一次试试！")});
    EXPECT_EQ(told.importNew, QStringList{QStringLiteral("OK")}); // other files are not held
    EXPECT_EQ(told.position, QStringLiteral("done"));
    EXPECT_EQ(fileBytes(f.bank), before);

    // A bank first opened while it is held says so too, and not that it is no bank.
    BankStore later;
    EXPECT_FALSE(later.openBank(f.bank));
    EXPECT_EQ(later.lastErrorText(), inUse);
}

} // namespace

#endif
