#pragma once
#include <QWidget>

class AppContext;

class PaperSetupWindow : public QWidget
{
    Q_OBJECT
public:
    explicit PaperSetupWindow(AppContext &context, QWidget *parent = nullptr);

private:
    AppContext &m_context;
};
