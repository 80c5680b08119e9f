#include "resultwindow.h"

#include "app/appcontext.h"

ResultWindow::ResultWindow(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
}
