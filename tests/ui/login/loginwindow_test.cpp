#include "balloontip.h"
#include "loginwindow.h"
#include "layout.h"
#include "profile.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kInfoError = QStringLiteral("信息错误！");

class LoginWindowTest : public ::testing::Test
{
protected:
    LoginWindowTest()
    {
        program.context->windows.registerWindow(WindowRole::Login,
                                                [](AppContext &c) -> QWidget * { return new LoginWindow(c); });
        // The next window is not under test here: any window will do.
        program.context->windows.registerWindow(WindowRole::BankSelect, [](AppContext &) -> QWidget * { return new QWidget; });
    }
    ~LoginWindowTest() override
    {
        program.context->windows.close(WindowRole::Login);
        program.context->windows.close(WindowRole::BankSelect);
        processEvents();
    }

    QString ini() const { return layout::loginIniPath(program.runDir()); }
    void addToIni(const QString &user, const QString &password)
    {
        ASSERT_TRUE(writeProfileValue(ini(), user, QStringLiteral("密码"), password));
    }

    // Opens the window and finds its controls.
    void open()
    {
        window = program.context->windows.showModeless(WindowRole::Login);
        ASSERT_NE(window, nullptr);
        user = window->findChild<QComboBox *>(QStringLiteral("组合框1"));
        password = window->findChild<QLineEdit *>(QStringLiteral("编辑框2"));
        remember = window->findChild<QCheckBox *>(QStringLiteral("选择框1"));
        loginButton = window->findChild<QPushButton *>(QStringLiteral("按钮1"));
        addButton = window->findChild<QPushButton *>(QStringLiteral("按钮2"));
        ASSERT_TRUE(user && password && remember && loginButton && addButton);
    }
    void type(const QString &name, const QString &pw)
    {
        user->setEditText(name);
        password->setText(pw);
    }
    bool loggedIn() const
    {
        return program.context->windows.isOpen(WindowRole::BankSelect) && !program.context->windows.isOpen(WindowRole::Login);
    }

    TestProgram program;
    QWidget *window = nullptr;
    QComboBox *user = nullptr;
    QLineEdit *password = nullptr;
    QCheckBox *remember = nullptr;
    QPushButton *loginButton = nullptr;
    QPushButton *addButton = nullptr;
};

TEST_F(LoginWindowTest, OpensWithTheUsersOfLoginIniInFileOrder)
{
    addToIni(QStringLiteral("zoe"), QStringLiteral("1"));
    addToIni(QStringLiteral("alice"), QStringLiteral("Secret"));
    addToIni(QStringLiteral("张三"), QStringLiteral("2"));
    open();

    EXPECT_EQ(window->windowTitle(), QString());
    EXPECT_EQ(window->size(), QSize(503, 276));
    EXPECT_EQ(user->geometry(), QRect(144, 32, 200, 20));
    EXPECT_TRUE(user->isEditable());
    QStringList listed;
    for (int i = 0; i < user->count(); ++i)
        listed.append(user->itemText(i));
    EXPECT_EQ(listed, (QStringList{QStringLiteral("zoe"), QStringLiteral("alice"), QStringLiteral("张三")}));
    EXPECT_EQ(user->currentIndex(), -1);
    EXPECT_EQ(user->currentText(), QString());
    EXPECT_EQ(password->text(), QString());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password), int(u'*'));
    EXPECT_FALSE(remember->isChecked());
    EXPECT_EQ(remember->text(), QStringLiteral("记住密码"));
    EXPECT_EQ(loginButton->text(), QStringLiteral("登录"));
    EXPECT_EQ(addButton->text(), QStringLiteral("添加"));
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("标签1"))->text(), QStringLiteral("用户名"));
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("标签2"))->text(), QStringLiteral("密码"));

    const auto tips = window->findChildren<BalloonTip *>(QStringLiteral("气球提示框1"));
    ASSERT_EQ(tips.size(), 1);
    EXPECT_EQ(tips.first()->text(), QStringLiteral("请选择输入用户的登录信息登录或者直接点击登录按钮用测试用户登录"));
    EXPECT_EQ(tips.first()->target(), window);
    EXPECT_TRUE(program.dialogs.messages.isEmpty());
}

TEST_F(LoginWindowTest, WithoutLoginIniTheListIsEmptyAndTheTestUserLogsIn)
{
    open();
    EXPECT_EQ(user->count(), 0);
    QTest::mouseClick(loginButton, Qt::LeftButton);
    processEvents();
    EXPECT_TRUE(loggedIn());
    EXPECT_EQ(program.context->state.currentUser, QString());
    EXPECT_TRUE(program.dialogs.messages.isEmpty());
}

TEST_F(LoginWindowTest, LoginComparesThePasswordExactly)
{
    struct Case {
        const char16_t *name;
        const char16_t *password;
        bool accepted;
    };
    const Case cases[] = {
        {u"", u"", true},              // the test user
        {u"", u"x", false},
        {u"alice", u"Secret", true},
        {u"alice", u"secret", false},  // letter case of the password counts
        {u"alice", u"0", false},
        {u"ALICE", u"Secret", true},   // the section is found whatever the case of its name
        {u"  alice", u"Secret", true}, // leading spaces read alice's section, and are kept
        {u"carol", u"0", true},        // unknown name with the built-in password
        {u"carol", u"", false},
        {u"../x", u"0", false},        // unsafe name
        {u"a/b", u"0", false},
        {u"..", u"0", false},
        {u"con", u"0", false},         // a device name on Windows
        {u"Lpt1.log", u"0", false},
    };
    addToIni(QStringLiteral("alice"), QStringLiteral("Secret"));
    for (const Case &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        const QString pw = QString::fromUtf16(c.password);
        SCOPED_TRACE(name.toStdString() + " / " + pw.toStdString());
        program.context->state.currentUser = QStringLiteral("nobody yet");
        program.dialogs.clear();
        open();
        type(name, pw);
        QTest::mouseClick(loginButton, Qt::LeftButton);
        processEvents();
        if (c.accepted) {
            EXPECT_TRUE(loggedIn());
            EXPECT_EQ(program.context->state.currentUser, name);
            EXPECT_TRUE(program.dialogs.messages.isEmpty());
            program.context->windows.close(WindowRole::BankSelect);
            processEvents();
        } else {
            EXPECT_FALSE(loggedIn());
            EXPECT_EQ(program.context->state.currentUser, QStringLiteral("nobody yet"));
            ASSERT_EQ(program.dialogs.messages.size(), 1);
            EXPECT_EQ(program.dialogs.messages[0].text, kInfoError);
            EXPECT_EQ(program.dialogs.messages[0].kind, msg::Buttons::Ok);
            EXPECT_EQ(program.dialogs.messages[0].title, QStringLiteral("信息："));
            EXPECT_EQ(user->currentText(), name);
            EXPECT_EQ(password->text(), pw);
            program.context->windows.close(WindowRole::Login);
            processEvents();
        }
    }
}

TEST_F(LoginWindowTest, EnterInThePasswordBoxLogsIn)
{
    addToIni(QStringLiteral("alice"), QStringLiteral("Secret"));
    open();
    type(QStringLiteral("alice"), QStringLiteral("wrong"));
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_EQ(program.dialogs.texts(), QStringList{kInfoError});
    EXPECT_FALSE(loggedIn());

    password->setText(QStringLiteral("Secret"));
    QTest::keyClick(password, Qt::Key_Return);
    processEvents();
    EXPECT_TRUE(loggedIn());
    EXPECT_EQ(program.context->state.currentUser, QStringLiteral("alice"));
}

TEST_F(LoginWindowTest, RememberPasswordFillsThePasswordOnlyWhenTicked)
{
    addToIni(QStringLiteral("alice"), QStringLiteral("Secret"));
    addToIni(QStringLiteral("bob"), QStringLiteral("pw2"));
    // A section without a password entry.
    ASSERT_TRUE(writeProfileValue(ini(), QStringLiteral("dave"), QStringLiteral("备注"), QStringLiteral("x")));
    open();

    password->setText(QStringLiteral("typed"));
    QTest::keyClick(user, Qt::Key_Down); // picks alice
    EXPECT_EQ(user->currentText(), QStringLiteral("alice"));
    EXPECT_EQ(password->text(), QStringLiteral("typed"));

    remember->setChecked(true);
    QTest::keyClick(user, Qt::Key_Down); // picks bob
    EXPECT_EQ(user->currentText(), QStringLiteral("bob"));
    EXPECT_EQ(password->text(), QStringLiteral("pw2"));
    QTest::keyClick(user, Qt::Key_Down); // picks dave: the built-in password
    EXPECT_EQ(password->text(), QString::fromUtf16(kDefaultPassword));

    QTest::mouseClick(loginButton, Qt::LeftButton);
    processEvents();
    EXPECT_TRUE(loggedIn());
    EXPECT_EQ(program.context->state.currentUser, QStringLiteral("dave"));
}

TEST_F(LoginWindowTest, AddRefusesAndLeavesLoginIniAlone)
{
    addToIni(QStringLiteral("alice"), QStringLiteral("Secret"));
    const QByteArray before = fileBytes(ini());
    const QString unsafe = QStringLiteral("用户名不能包含 \\ / : * ? \" < > | [ ] 等字符，也不能以空格或“.”结尾！");
    const QString reserved = QStringLiteral("CON、PRN、AUX、NUL、COM1、LPT1等是Windows的保留名称，不能用作用户名！");
    struct Case {
        QString name;
        QString password;
        QString message;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("pw"), QStringLiteral("请输入用户名！")},
        {QStringLiteral("carol"), QString(), QStringLiteral("请输入密码！")},
        {QStringLiteral("alice"), QStringLiteral("other"), QStringLiteral("用户名：alice\r\n已经存在请换个用户")},
        // login.ini keeps names without leading blanks: this would overwrite alice's password.
        {QStringLiteral("  alice"), QStringLiteral("other"), QStringLiteral("用户名：  alice\r\n已经存在请换个用户")},
        {QStringLiteral("../../x"), QStringLiteral("pw"), unsafe},
        {QStringLiteral("a\\b"), QStringLiteral("pw"), unsafe},
        {QStringLiteral("[x]"), QStringLiteral("pw"), unsafe},
        {QStringLiteral(".."), QStringLiteral("pw"), unsafe},
        {QStringLiteral("NUL.txt"), QStringLiteral("pw"), reserved},
        {QStringLiteral("lpt1"), QStringLiteral("pw"), reserved},
        {QString(256, u'a'), QStringLiteral("pw"), QStringLiteral("用户名过长，无法用作文件夹名，请换个短一些的用户名！")},
        {QStringLiteral("carol"), QStringLiteral(" pw"), QStringLiteral("密码不能以空格开头或结尾，也不能包含换行！")},
        {QStringLiteral("carol"), QString(10240, u'x'),
         QStringLiteral("密码过长，请不要超过10239个字节（一个英文字母算一个，一个汉字算两个）！")},
    };
    open();
    for (const Case &c : cases) {
        const QString &name = c.name;
        SCOPED_TRACE(name.toStdString());
        program.dialogs.clear();
        type(name, c.password);
        QTest::mouseClick(addButton, Qt::LeftButton);
        ASSERT_EQ(program.dialogs.messages.size(), 1);
        EXPECT_EQ(program.dialogs.messages[0].text, c.message);
        EXPECT_EQ(program.dialogs.messages[0].kind, msg::Buttons::Ok);
    }
    EXPECT_EQ(fileBytes(ini()), before);
    EXPECT_FALSE(QFileInfo::exists(layout::bankFolder(program.runDir(), QStringLiteral("x"))));
}

qint64 failLikeAFullDisk(QIODevice &file, QByteArrayView bytes)
{
    file.write(bytes.data(), bytes.size() / 2);
    return -1;
}

TEST_F(LoginWindowTest, AddTellsOfAFailedWriteAndKeepsLoginIni)
{
    addToIni(QStringLiteral("alice"), QStringLiteral("Secret"));
    const QByteArray before = fileBytes(ini());
    open();
    type(QStringLiteral("bob"), QStringLiteral("pw"));
    fileopstest::setWriteFunction(failLikeAFullDisk);
    QTest::mouseClick(addButton, Qt::LeftButton);
    fileopstest::setWriteFunction(nullptr);
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("保存用户信息出错！")});
    EXPECT_EQ(fileBytes(ini()), before);
}

TEST_F(LoginWindowTest, AnUnreadableLoginIniRefusesLoginAndAdd)
{
    ASSERT_TRUE(QDir().mkdir(ini())); // there, but nothing that can be read
    open();
    const QString unreadable = QStringLiteral("无法读取用户信息文件login.ini！");
    type(QStringLiteral("bob"), QStringLiteral("0")); // the default password must not let bob in
    QTest::mouseClick(loginButton, Qt::LeftButton);
    QTest::mouseClick(addButton, Qt::LeftButton);
    EXPECT_EQ(program.dialogs.texts(), (QStringList{unreadable, unreadable}));
    EXPECT_FALSE(loggedIn());
    EXPECT_TRUE(QFileInfo(ini()).isDir());
}

TEST_F(LoginWindowTest, ADamagedLoginIniRefusesNamedUsersAndKeepsItsBytes)
{
    // Random bytes where alice's password stood: read as "no users" she would log in with "0".
    QByteArray garbage(300, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char(0x80 + (i * 53) % 0x7F);
    QFile file(ini());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(garbage), garbage.size());
    file.close();
    open();
    const QString damaged = QStringLiteral("用户信息文件login.ini已损坏，读不出任何用户！");
    type(QStringLiteral("alice"), QStringLiteral("0"));
    QTest::mouseClick(loginButton, Qt::LeftButton);
    QTest::mouseClick(addButton, Qt::LeftButton);
    EXPECT_EQ(program.dialogs.texts(), (QStringList{damaged, damaged}));
    EXPECT_FALSE(loggedIn());
    EXPECT_EQ(fileBytes(ini()), garbage);
    // The test user needs no login.ini.
    type(QString(), QString());
    QTest::mouseClick(loginButton, Qt::LeftButton);
    EXPECT_TRUE(loggedIn());
}

TEST_F(LoginWindowTest, ATypedNameIsNotCompletedToAListedOne)
{
    addToIni(QStringLiteral("alice"), QStringLiteral("Secret"));
    open();
    user->setFocus();
    QTest::keyClicks(user, QStringLiteral("a"));
    EXPECT_EQ(user->currentText(), QStringLiteral("a"));
    password->setText(QStringLiteral("pw"));
    QTest::mouseClick(addButton, Qt::LeftButton);
    EXPECT_TRUE(program.dialogs.messages.isEmpty());
    EXPECT_EQ(readProfileValue(ini(), QStringLiteral("a"), QStringLiteral("密码"), QString()), QStringLiteral("pw"));
    EXPECT_EQ(readProfileValue(ini(), QStringLiteral("alice"), QStringLiteral("密码"), QString()),
              QStringLiteral("Secret"));
}

TEST_F(LoginWindowTest, AddWritesSilentlyAndTheNewUserLogsInAtOnce)
{
    addToIni(QStringLiteral("alice"), QStringLiteral("Secret"));
    open();
    type(QStringLiteral("新 用户"), QStringLiteral("pw"));
    QTest::mouseClick(addButton, Qt::LeftButton);
    EXPECT_TRUE(program.dialogs.messages.isEmpty());
    EXPECT_EQ(profileSectionNames(ini()), (QStringList{QStringLiteral("alice"), QStringLiteral("新 用户")}));
    EXPECT_EQ(user->count(), 1); // the list shows the new name only the next time
    QTest::mouseClick(loginButton, Qt::LeftButton);
    processEvents();
    EXPECT_TRUE(loggedIn());
    EXPECT_EQ(program.context->state.currentUser, QStringLiteral("新 用户"));
}

TEST_F(LoginWindowTest, AddingANameThatDiffersOnlyInCaseReplacesThatPassword)
{
    addToIni(QStringLiteral("alice"), QStringLiteral("Secret"));
    open();
    type(QStringLiteral("Alice"), QStringLiteral("new"));
    QTest::mouseClick(addButton, Qt::LeftButton);
    EXPECT_TRUE(program.dialogs.messages.isEmpty());
    EXPECT_EQ(profileSectionNames(ini()), QStringList{QStringLiteral("alice")});
    EXPECT_EQ(readProfileValue(ini(), QStringLiteral("alice"), QStringLiteral("密码"), QString()), QStringLiteral("new"));
}

} // namespace
