#pragma once
#include <QWidget>

class AppContext;

class AnswerSheetWindow : public QWidget
{
    Q_OBJECT
public:
    explicit AnswerSheetWindow(AppContext &context, QWidget *parent = nullptr);

private:
    AppContext &m_context;
};
