#pragma once
// Shows and finds the program's windows by role. One window per role at a time: showing a role
// whose window is open only brings it to the front. Windows are destroyed by closing them
// (they delete themselves on close); the program ends when the last one has closed.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class AppContext;

enum class WindowRole { Login, BankSelect, Import, PaperSetup, Exam, AnswerSheet, Result, Review, History };

class WindowManager : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(AppContext &)>;

    explicit WindowManager(AppContext &context);

    // How a role's window is made; the program registers every role at start-up, a test the
    // roles it needs (a fake window will do).
    void registerWindow(WindowRole role, Factory factory);
    bool hasFactory(WindowRole role) const { return m_factories.contains(role); }

    // Shows the role's window without waiting: creates it when it is not open, otherwise brings
    // it to the front (restoring it when minimised). Returns the window, or nullptr when the
    // role has no factory.
    QWidget *showModeless(WindowRole role);
    // The same, modal to the program; afterClosed runs once the window has closed (only when
    // this call created it).
    QWidget *showModal(WindowRole role, std::function<void()> afterClosed = {});

    // The open window of the role, or nullptr.
    QWidget *find(WindowRole role) const;
    template <typename W>
    W *find(WindowRole role) const { return qobject_cast<W *>(find(role)); }
    bool isOpen(WindowRole role) const { return find(role) != nullptr; }
    // Closes (destroys) the role's window when it is open.
    void close(WindowRole role);

Q_SIGNALS:
    void windowShown(WindowRole role, QWidget *window);

private:
    QWidget *show(WindowRole role, bool modal, std::function<void()> afterClosed);

    AppContext &m_context;
    QHash<WindowRole, Factory> m_factories;
    QHash<WindowRole, QPointer<QWidget>> m_open;
};

// Brings an open window to the front (restoring it when minimised) and gives it the focus.
void bringToFront(QWidget *window);

// Runs `then` once, when the window closes (hides for good or is destroyed).
void whenClosed(QWidget *window, std::function<void()> then);

// Holds every other open window of the program while it lives: they are disabled, so no click or
// key reaches them while `keep` works through a long job that lets events through, and enabled
// again at its end. A window that was disabled already (held by a running exam) stays as it was.
class OtherWindowsHeld
{
public:
    explicit OtherWindowsHeld(const QWidget *keep);
    ~OtherWindowsHeld();
    OtherWindowsHeld(const OtherWindowsHeld &) = delete;
    OtherWindowsHeld &operator=(const OtherWindowsHeld &) = delete;

private:
    QList<QPointer<QWidget>> m_held;
};
