#include "examwindow.h"

#include "app/appcontext.h"

ExamWindow::ExamWindow(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
}
