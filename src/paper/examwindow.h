#pragma once
#include <QWidget>

class AppContext;

class ExamWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ExamWindow(AppContext &context, QWidget *parent = nullptr);

private:
    AppContext &m_context;
};
