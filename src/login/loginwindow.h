#pragma once
#include <QWidget>

class AppContext;

class LoginWindow : public QWidget
{
    Q_OBJECT
public:
    explicit LoginWindow(AppContext &context, QWidget *parent = nullptr);

private:
    AppContext &m_context;
};
