#include "loginwindow.h"

#include "app/appcontext.h"

LoginWindow::LoginWindow(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
}
