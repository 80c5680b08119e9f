#pragma once
// Builds a window's controls at their form places. Every control's objectName is its form name
// (按钮1, 标签11, ...), which is how handlers and tests find it.
#include <QFont>
#include <QPlainTextEdit>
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

// A read-only text in a label's place that never cuts its text: it wraps at the control's width,
// takes the room free beneath its place when it needs more lines, and when even those are too
// few it scrolls, with a vertical bar shown only then.
// It looks like a label (its font, no frame, no background) and reads and writes its text as one:
// text() gives back exactly what setText() was given, line breaks included.
class TextView : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TextView(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void clear() { setText(QString()); }

    // Height of the laid-out text, and where its last line ends in the visible part at the
    // current scroll position: what shows whether any of the text is out of reach.
    int contentHeight() const;
    int lastLineBottom() const;
    // The height that shows the whole text at this width without a scroll bar.
    int neededHeight(int width) const { return heightFor(width) + 1; }

    // Where the form puts it. Beyond that place the view grows into the room the window leaves
    // free beneath it as far as its text needs.
    void setFormPlace(const QRect &place);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int heightFor(int width) const;
    void fitHeight();
    QString m_text;
};

namespace form {

// Places the window at its form position with its form size and sets its caption.
void setUpWindow(QWidget *window, const QRect &geometry, const QString &caption);

QLabel *label(QWidget *parent, const QString &name, const QRect &place, const QString &text);
QPushButton *button(QWidget *parent, const QString &name, const QRect &place, const QString &text);
QCheckBox *checkBox(QWidget *parent, const QString &name, const QRect &place, const QString &text);
QLineEdit *edit(QWidget *parent, const QString &name, const QRect &place, const QString &text = QString());
QComboBox *comboBox(QWidget *parent, const QString &name, const QRect &place, bool editable);
QGroupBox *groupBox(QWidget *parent, const QString &name, const QRect &place, const QString &title);
TextView *textView(QWidget *parent, const QString &name, const QRect &place, const QString &text);
ReportList *reportList(QWidget *parent, const QString &name, const QRect &place);

// A font with the character height in pixels; family empty for the default face.
QFont font(int pixelHeight, bool bold = false, const QString &family = QString());

} // namespace form
