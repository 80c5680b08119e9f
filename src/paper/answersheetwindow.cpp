#include "answersheetwindow.h"

#include "app/appcontext.h"

AnswerSheetWindow::AnswerSheetWindow(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
}
