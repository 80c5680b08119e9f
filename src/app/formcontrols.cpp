#include "formcontrols.h"

#include "reportlist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace form {

namespace {
template <typename W>
W *place(W *w, const QString &name, const QRect &rect)
{
    w->setObjectName(name);
    w->setGeometry(rect);
    return w;
}
} // namespace

void setUpWindow(QWidget *window, const QRect &geometry, const QString &caption)
{
    window->setWindowTitle(caption);
    window->move(geometry.topLeft());
    window->setFixedSize(geometry.size());
}

QLabel *label(QWidget *parent, const QString &name, const QRect &rect, const QString &text)
{
    return place(new QLabel(text, parent), name, rect);
}

QPushButton *button(QWidget *parent, const QString &name, const QRect &rect, const QString &text)
{
    auto *b = place(new QPushButton(text, parent), name, rect);
    b->setAutoDefault(false);
    return b;
}

QCheckBox *checkBox(QWidget *parent, const QString &name, const QRect &rect, const QString &text)
{
    return place(new QCheckBox(text, parent), name, rect);
}

QLineEdit *edit(QWidget *parent, const QString &name, const QRect &rect, const QString &text)
{
    return place(new QLineEdit(text, parent), name, rect);
}

QComboBox *comboBox(QWidget *parent, const QString &name, const QRect &rect, bool editable)
{
    auto *c = place(new QComboBox(parent), name, rect);
    c->setEditable(editable);
    // What is typed stays as typed: completing it to a listed entry would log in or add someone
    // other than the user meant.
    if (editable)
        c->setCompleter(nullptr);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumHeight(rect.height());
    return c;
}

QGroupBox *groupBox(QWidget *parent, const QString &name, const QRect &rect, const QString &title)
{
    return place(new QGroupBox(title, parent), name, rect);
}

ReportList *reportList(QWidget *parent, const QString &name, const QRect &rect)
{
    return place(new ReportList(parent), name, rect);
}

QFont font(int pixelHeight, bool bold, const QString &family)
{
    QFont f;
    if (!family.isEmpty())
        f.setFamilies({family, f.family()});
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    return f;
}

} // namespace form
