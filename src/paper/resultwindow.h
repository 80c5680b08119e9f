#pragma once
#include <QWidget>

class AppContext;

class ResultWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ResultWindow(AppContext &context, QWidget *parent = nullptr);

private:
    AppContext &m_context;
};
