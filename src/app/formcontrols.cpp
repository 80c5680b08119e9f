#include "formcontrols.h"

#include "reportlist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFontMetrics>
#include <QVariant>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

TextView::TextView(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // A label takes neither the focus nor the keys, and offers no editing menu.
    setFocusPolicy(Qt::NoFocus);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setCursor(Qt::ArrowCursor);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Long runs without spaces (a formula, a URL) break anywhere rather than run out of sight.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, p.color(QPalette::WindowText));
    setPalette(p);
}

void TextView::setText(const QString &text)
{
    m_text = text;
    setPlainText(text);
}

int TextView::contentHeight() const
{
    qreal height = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        height += blockBoundingRect(block).height();
    return int(std::ceil(height + 2 * document()->documentMargin()));
}

int TextView::lastLineBottom() const
{
    const QTextBlock last = document()->lastBlock();
    return int(std::ceil(blockBoundingGeometry(last).translated(contentOffset()).bottom()));
}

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

namespace {

constexpr char kFormPlace[] = "formPlace";
constexpr char kFitted[] = "labelsFitted";

// The form place of a control: where a label that has grown came from.
QRect formPlace(const QWidget *w)
{
    const QVariant v = w->property(kFormPlace);
    return v.isValid() ? v.toRect() : w->geometry();
}

// The height a label may take from its form place down to the next control beneath it (hidden
// ones included: they may show up later) or the window's edge.
int roomBelow(const QLabel *label, const QRect &at)
{
    const QWidget *window = label->parentWidget();
    int bottom = window->height();
    for (const QObject *child : window->children()) {
        const auto *w = qobject_cast<const QWidget *>(child);
        if (!w || w == label || w->isWindow() || w->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        const QRect other = formPlace(w);
        if (other.top() >= at.bottom() && other.left() <= at.right() && other.right() >= at.left())
            bottom = std::min(bottom, other.top() - 2);
    }
    return std::max(at.height(), bottom - at.top());
}

// A label's text stays on one line in its form place while it fits there. A text too wide for
// it wraps instead and takes the room the window leaves free beneath the label.
void fitLabel(QLabel *label)
{
    const QRect at = formPlace(label);
    const QString text = label->text();
    const QFontMetrics metrics(label->font());
    const bool oneLine = !text.contains(QLatin1Char('\n')) && metrics.boundingRect(text).width() <= at.width();
    // Only a change asks for a new layout: setting the same again would ask for one for ever.
    if (label->wordWrap() == oneLine)
        label->setWordWrap(!oneLine);
    if (oneLine) {
        label->setGeometry(at);
        return;
    }
    const int needed = label->heightForWidth(at.width());
    label->setGeometry(at.left(), at.top(), at.width(), std::clamp(needed, at.height(), roomBelow(label, at)));
}

// Refits a window's labels whenever one of them has changed (a changed text asks its window for
// a new layout) and when the window is shown.
class LabelFitter : public QObject
{
public:
    using QObject::QObject;

    static void watch(QLabel *label)
    {
        QWidget *window = label->parentWidget();
        if (!window)
            return;
        if (window->property(kFitted).toBool())
            return;
        window->setProperty(kFitted, true);
        window->installEventFilter(new LabelFitter(window));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
            for (QLabel *label : static_cast<QWidget *>(watched)->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
                if (label->property(kFormPlace).isValid())
                    fitLabel(label);
        }
        return false;
    }
};

} // namespace

QLabel *label(QWidget *parent, const QString &name, const QRect &rect, const QString &text)
{
    auto *l = place(new QLabel(text, parent), name, rect);
    l->setProperty(kFormPlace, rect);
    LabelFitter::watch(l);
    return l;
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

TextView *textView(QWidget *parent, const QString &name, const QRect &rect, const QString &text)
{
    auto *view = place(new TextView(parent), name, rect);
    view->setText(text);
    return view;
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
