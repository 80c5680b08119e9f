#include "balloontip.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>

namespace {
// Kept small so that the pointer fits in the gap between a tip and the control above or below it.
constexpr int kArrow = 8;
} // namespace

BalloonTip::BalloonTip(QWidget *window, QWidget *target, const QString &text)
    : QWidget(window), m_target(target), m_label(new QLabel(text, this))
{
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setStyleSheet(QStringLiteral("color: #202020;"));
    setAttribute(Qt::WA_TranslucentBackground);
    // A click on the tip is a click on what lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

BalloonTip *BalloonTip::show(QWidget *window, const QString &objectName, const QRect &place,
                             QWidget *target, const QString &text, int timeoutMs)
{
    auto *tip = new BalloonTip(window, target ? target : window, text);
    tip->setObjectName(objectName);
    tip->m_place = place;
    // Point at the target: from above when the target lies above the tip, else from below.
    const QRect targetRect = (target && target != window) ? target->geometry() : QRect(QPoint(0, 0), QSize(window->width(), 0));
    tip->m_arrowUp = targetRect.center().y() <= place.top();
    tip->m_arrowX = std::clamp(targetRect.center().x() - place.left(), 16, std::max(16, place.width() - 16));
    const int bodyTop = tip->m_arrowUp ? kArrow : 0;
    tip->setGeometry(place.adjusted(0, tip->m_arrowUp ? -kArrow : 0, 0, tip->m_arrowUp ? 0 : kArrow));
    tip->m_label->setGeometry(8, bodyTop + 4, place.width() - 16, place.height() - 8);
    tip->raise();
    tip->QWidget::show();
    if (timeoutMs > 0)
        QTimer::singleShot(timeoutMs, tip, &QWidget::hide);
    return tip;
}

QString BalloonTip::text() const { return m_label->text(); }

bool BalloonTip::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        // Whatever the user does in the window, the tip has been seen; the press itself goes on.
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == window())
            hide();
        break;
    default:
        break;
    }
    return false;
}

void BalloonTip::showEvent(QShowEvent *event)
{
    qApp->installEventFilter(this);
    QWidget::showEvent(event);
}

void BalloonTip::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

void BalloonTip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = m_arrowUp ? QRectF(0.5, kArrow + 0.5, width() - 1, height() - kArrow - 1)
                                  : QRectF(0.5, 0.5, width() - 1, height() - kArrow - 1);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    QPolygonF arrow;
    if (m_arrowUp)
        arrow << QPointF(m_arrowX - 8, kArrow + 1) << QPointF(m_arrowX, 0.5) << QPointF(m_arrowX + 8, kArrow + 1);
    else
        arrow << QPointF(m_arrowX - 8, height() - kArrow - 1) << QPointF(m_arrowX, height() - 0.5) << QPointF(m_arrowX + 8, height() - kArrow - 1);
    path.addPolygon(arrow);
    path.setFillRule(Qt::WindingFill);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80)));
    p.setBrush(QColor(0xFF, 0xFF, 0xE1));
    p.drawPath(path.simplified());
}
