#include "loginwindow.h"

#include "appcontext.h"
#include "balloontip.h"
#include "formcontrols.h"
#include "login/userrules.h"
#include "layout.h"
#include "profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

LoginWindow::LoginWindow(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    form::setUpWindow(this, QRect(50, 50, 503, 276), QString());

    form::label(this, QStringLiteral("标签1"), QRect(40, 32, 88, 32), QStringLiteral("用户名"));
    m_user = form::comboBox(this, QStringLiteral("组合框1"), QRect(144, 32, 200, 20), true);
    form::label(this, QStringLiteral("标签2"), QRect(40, 88, 88, 24), QStringLiteral("密码"));
    m_password = form::edit(this, QStringLiteral("编辑框2"), QRect(144, 80, 200, 32));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    m_remember = form::checkBox(this, QStringLiteral("选择框1"), QRect(144, 128, 80, 24), QStringLiteral("记住密码"));
    auto *login = form::button(this, QStringLiteral("按钮1"), QRect(104, 168, 80, 32), QStringLiteral("登录"));
    auto *add = form::button(this, QStringLiteral("按钮2"), QRect(256, 168, 80, 32), QStringLiteral("添加"));

    // The known users in the order login.ini lists them; none is chosen, so the name box stays
    // empty and so does the password it would fill.
    m_user->addItems(profileSectionNames(loginIni()));
    m_user->setCurrentIndex(-1);
    m_user->setEditText(QString());
    m_password->setText(users::storedPassword(loginIni(), m_user->currentText()));

    connect(m_user, &QComboBox::activated, this, &LoginWindow::userPicked);
    connect(m_password, &QLineEdit::returnPressed, this, &LoginWindow::logIn);
    connect(login, &QPushButton::clicked, this, &LoginWindow::logIn);
    connect(add, &QPushButton::clicked, this, &LoginWindow::addUser);

    BalloonTip::show(this, QStringLiteral("气球提示框1"), QRect(232, 120, 264, 42), this,
                     QStringLiteral("请选择输入用户的登录信息登录或者直接点击登录按钮用测试用户登录"));
}

QString LoginWindow::loginIni() const { return layout::loginIniPath(m_context.runDir()); }

void LoginWindow::userPicked(int index)
{
    if (!m_remember->isChecked() || index < 0)
        return;
    m_password->setText(users::storedPassword(loginIni(), m_user->itemText(index)));
}

void LoginWindow::logIn()
{
    const QString name = m_user->currentText();
    if (!users::canCheckUser(loginIni(), name)) {
        m_context.dialogs.message(this, users::userFileRefusal(users::userFileState(loginIni())));
        return;
    }
    if (!users::checkLogin(loginIni(), name, m_password->text())) {
        m_context.dialogs.message(this, QStringLiteral("信息错误！"));
        return;
    }
    m_context.state.currentUser = name;
    m_context.windows.showModeless(WindowRole::BankSelect);
    close();
}

void LoginWindow::addUser()
{
    const QString name = m_user->currentText();
    fileops::StorageCause cause = fileops::StorageCause::None;
    const users::AddResult result = users::addUser(m_context.runDir(), name, m_password->text(), &cause);
    // A new user is added silently; the list shows the name the next time the window opens.
    if (result != users::AddResult::Added)
        m_context.dialogs.message(this, users::addRefusalText(result, name, cause));
}
