/*
 * Opens one window per role from factories registered beforehand, and brings an already open one
 * forward instead of building a second. Each window shown deletes itself on close. A CloseWatcher
 * then runs an optional continuation once, when that window hides or is destroyed.
 * OtherWindowsHeld disables other visible, enabled top-level windows for its lifetime and enables
 * again those that still exist.
 */
#include "windowmanager.h"

#include "appcontext.h"

#include <QApplication>
#include <QEvent>

namespace {

// Runs a continuation once, when the watched window closes.
class CloseWatcher : public QObject
{
public:
    // Parented to the window, the watcher is deleted along with it.
    CloseWatcher(QWidget *window, std::function<void()> then) : QObject(window), m_then(std::move(then))
    {
        window->installEventFilter(this);
        // Covers a window deleted without first being hidden.
        connect(window, &QObject::destroyed, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A minimised window also gets Hide but stays visible, so minimising does not fire.
        if (event->type() == QEvent::Hide && !static_cast<QWidget *>(watched)->isVisible())
            fire();
        // The event still reaches the window unchanged.
        return false;
    }

private:
    void fire()
    {
        // Clearing m_then before the call lets a Hide followed by destroyed run the continuation
        // only once.
        if (auto then = std::exchange(m_then, nullptr))
            then();
    }
    std::function<void()> m_then;
};

} // namespace

void bringToFront(QWidget *window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

void whenClosed(QWidget *window, std::function<void()> then)
{
    if (window && then)
        new CloseWatcher(window, std::move(then));
}

OtherWindowsHeld::OtherWindowsHeld(const QWidget *keep)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // Skipping disabled windows keeps the destructor from enabling one disabled by someone
        // else.
        if (w == keep || !w->isVisible() || !w->isEnabled())
            continue;
        w->setEnabled(false);
        m_held.append(w);
    }
}

OtherWindowsHeld::~OtherWindowsHeld()
{
    // QPointer reads null for a window deleted meanwhile, which is skipped.
    for (const QPointer<QWidget> &w : m_held)
        if (w)
            w->setEnabled(true);
}

WindowManager::WindowManager(AppContext &context) : m_context(context) {}

void WindowManager::registerWindow(WindowRole role, Factory factory) { m_factories.insert(role, std::move(factory)); }

QWidget *WindowManager::find(WindowRole role) const
{
    const QPointer<QWidget> w = m_open.value(role);
    // A window that has closed is on its way to deletion: it no longer counts as open.
    return (w && w->isVisible()) ? w.data() : nullptr;
}

void WindowManager::close(WindowRole role)
{
    if (QWidget *w = find(role))
        w->close();
}

QWidget *WindowManager::showModeless(WindowRole role) { return show(role, false, {}); }

QWidget *WindowManager::showModal(WindowRole role, std::function<void()> afterClosed)
{
    return show(role, true, std::move(afterClosed));
}

QWidget *WindowManager::show(WindowRole role, bool modal, std::function<void()> afterClosed)
{
    if (QWidget *open = find(role)) {
        bringToFront(open);
        return open;
    }
    const auto factory = m_factories.constFind(role);
    if (factory == m_factories.constEnd())
        return nullptr;
    QWidget *w = (*factory)(m_context);
    if (!w)
        return nullptr;
    // Each close destroys the window, so the next show builds a new one through the factory.
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (modal)
        w->setWindowModality(Qt::ApplicationModal);
    whenClosed(w, std::move(afterClosed));
    m_open.insert(role, w);
    w->show();
    bringToFront(w);
    Q_EMIT windowShown(role, w);
    return w;
}
