#pragma once
#include <QWidget>

class AppContext;

class BankSelectWindow : public QWidget
{
    Q_OBJECT
public:
    explicit BankSelectWindow(AppContext &context, QWidget *parent = nullptr);

private:
    AppContext &m_context;
};
