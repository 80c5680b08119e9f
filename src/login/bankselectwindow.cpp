#include "bankselectwindow.h"

#include "app/appcontext.h"

BankSelectWindow::BankSelectWindow(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
}
