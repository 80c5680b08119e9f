#include "importwindow.h"

#include "app/appcontext.h"

ImportWindow::ImportWindow(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
}
