#include "papersetupwindow.h"

#include "app/appcontext.h"

PaperSetupWindow::PaperSetupWindow(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
}
