#include "reviewwindow.h"

#include "app/appcontext.h"

ReviewWindow::ReviewWindow(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
}
