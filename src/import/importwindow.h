#pragma once
#include <QWidget>

class AppContext;

class ImportWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ImportWindow(AppContext &context, QWidget *parent = nullptr);

private:
    AppContext &m_context;
};
