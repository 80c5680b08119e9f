#pragma once
// A tip bubble shown once when a window opens, pointing at one of its controls. It sits inside
// the window at its form place and goes away when clicked or after a while.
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

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    BalloonTip(QWidget *window, QWidget *target, const QString &text);
    QWidget *m_target;
    QLabel *m_label;
    bool m_arrowUp = true;
    int m_arrowX = 24;
};
