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
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr char kFormPlace[] = "formPlace";
constexpr char kFitted[] = "labelsFitted";
constexpr char kFormFont[] = "formFont";

// The form place of a control: where a text control that has grown came from.
QRect formPlace(const QWidget *w)
{
    const QVariant v = w->property(kFormPlace);
    return v.isValid() ? v.toRect() : w->geometry();
}

// The height a text control may take from its form place down to the next control beneath it
// (hidden ones included: they may show up later) or the window's edge.
int roomBelow(const QWidget *control, const QRect &at)
{
    const QWidget *window = control->parentWidget();
    int bottom = window->height();
    for (const QObject *child : window->children()) {
        const auto *w = qobject_cast<const QWidget *>(child);
        if (!w || w == control || w->isWindow() || w->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        const QRect other = formPlace(w);
        if (other.top() >= at.bottom() && other.left() <= at.right() && other.right() >= at.left())
            bottom = std::min(bottom, other.top() - 2);
    }
    return std::max(at.height(), bottom - at.top());
}

} // namespace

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
    fitHeight();
}

void TextView::setFormPlace(const QRect &place)
{
    setProperty(kFormPlace, place);
    setGeometry(place);
    fitHeight();
}

void TextView::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitHeight();
}

void TextView::showEvent(QShowEvent *event)
{
    // The controls beneath may have come after the text was set.
    fitHeight();
    QPlainTextEdit::showEvent(event);
}

int TextView::heightFor(int width) const
{
    // Line by line as the view lays out its blocks, at that width.
    QTextDocument blocks;
    blocks.setPlainText(m_text);
    const QTextOption option = document()->defaultTextOption();
    qreal height = 0;
    for (QTextBlock block = blocks.begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            height += line.height();
            if (line.leading() < 0)
                height += std::ceil(line.leading());
        }
        layout.endLayout();
    }
    return int(std::ceil(height));
}

void TextView::fitHeight()
{
    const QVariant place = property(kFormPlace);
    if (!place.isValid() || !parentWidget())
        return;
    // Lines beyond the form place take the room free beneath it first; only then it scrolls.
    const QRect at = place.toRect();
    // The view shows its lines without a scroll bar only with a pixel to spare below them.
    const int height = std::clamp(heightFor(at.width()) + 1, at.height(), roomBelow(this, at));
    setGeometry(at.left(), at.top(), at.width(), height);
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

// One step smaller, in the unit the font was given in; false at the smallest readable size.
bool shrink(QFont &font)
{
    if (font.pixelSize() > 0) {
        if (font.pixelSize() <= 9)
            return false;
        font.setPixelSize(font.pixelSize() - 1);
    } else {
        if (font.pointSizeF() <= 7)
            return false;
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    return true;
}

// A label's text stays on one line in its form place while it fits there. A text too wide for
// it wraps instead and takes the room the window leaves free beneath the label; only where even
// that is too little does its font get smaller, until the text fits.
void fitLabel(QLabel *label)
{
    const QRect at = formPlace(label);
    const QString text = label->text();
    const QVariant formFont = label->property(kFormFont);
    QFont font = formFont.isValid() ? formFont.value<QFont>() : label->font();
    const bool oneLine =
        !text.contains(QLatin1Char('\n')) && QFontMetrics(font).boundingRect(text).width() <= at.width();
    int height = at.height();
    if (!oneLine) {
        const int room = roomBelow(label, at);
        auto wrappedHeight = [&](const QFont &f) {
            return QFontMetrics(f).boundingRect(0, 0, at.width(), 4 * room, Qt::AlignLeft | Qt::TextWordWrap, text).height();
        };
        while (wrappedHeight(font) > room && shrink(font)) {
        }
        height = std::clamp(wrappedHeight(font), at.height(), room);
    }
    // Only what changes is set: each change asks the window for a new layout, which fits again.
    if (label->font() != font) {
        if (!formFont.isValid())
            label->setProperty(kFormFont, label->font());
        label->setFont(font);
    }
    if (label->wordWrap() == oneLine)
        label->setWordWrap(!oneLine);
    label->setGeometry(at.left(), at.top(), at.width(), height);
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
    view->setFormPlace(rect);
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
