#pragma once
#include <QWidget>

class AppContext;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The first window: pick or type a user and log in, or add a user to login.ini.
class LoginWindow : public QWidget
{
    Q_OBJECT
public:
    explicit LoginWindow(AppContext &context, QWidget *parent = nullptr);

private:
    void userPicked(int index);
    void logIn();
    void addUser();
    QString loginIni() const;

    AppContext &m_context;
    QComboBox *m_user = nullptr;      // 组合框1
    QLineEdit *m_password = nullptr;  // 编辑框2
    QCheckBox *m_remember = nullptr;  // 选择框1
};
