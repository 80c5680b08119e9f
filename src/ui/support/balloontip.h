#pragma once
// A tip bubble shown once when a window opens, pointing at one of its controls. Its body sits
// inside the window at its form place, with the pointer outside that place, towards the target.
// It never takes a click: a press or a key anywhere in the window reaches its control as usual
// and sends the tip away, as does the end of its time.
#include <QWidget>

class QLabel;

class BalloonTip : public QWidget
{
    Q_OBJECT
public:
    // objectName: the form name of the tip; place: its form place in the window; target: the
    // control it points at (the window itself for a tip that points at the window).
    static BalloonTip *show(QWidget *window, const QString &objectName, const QRect &place,
                            QWidget *target, const QString &text, int timeoutMs = 8000);

    QString text() const;
    QWidget *target() const { return m_target; }
    // The body of the bubble in the window's coordinates: its form place.
    QRect place() const { return m_place; }
    QLabel *textLabel() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BalloonTip(QWidget *window, QWidget *target, const QString &text);
    QWidget *m_target;
    QLabel *m_label;
    QRect m_place;
    bool m_arrowUp = true;
    int m_arrowX = 24;
};
