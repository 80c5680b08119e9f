#pragma once
// Builds a window's controls at their form places. Every control's objectName is its form name
// (按钮1, 标签11, ...), which is how handlers and tests find it.
#include <QFont>
#include <QRect>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class ReportList;

namespace form {

// Places the window at its form position with its form size and sets its caption.
void setUpWindow(QWidget *window, const QRect &geometry, const QString &caption);

QLabel *label(QWidget *parent, const QString &name, const QRect &place, const QString &text);
QPushButton *button(QWidget *parent, const QString &name, const QRect &place, const QString &text);
QCheckBox *checkBox(QWidget *parent, const QString &name, const QRect &place, const QString &text);
QLineEdit *edit(QWidget *parent, const QString &name, const QRect &place, const QString &text = QString());
QComboBox *comboBox(QWidget *parent, const QString &name, const QRect &place, bool editable);
QGroupBox *groupBox(QWidget *parent, const QString &name, const QRect &place, const QString &title);
ReportList *reportList(QWidget *parent, const QString &name, const QRect &place);

// A font with the character height in pixels; family empty for the default face.
QFont font(int pixelHeight, bool bold = false, const QString &family = QString());

} // namespace form
