#pragma once
#include <QWidget>

class AppContext;

class ReviewWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ReviewWindow(AppContext &context, QWidget *parent = nullptr);

private:
    AppContext &m_context;
};
