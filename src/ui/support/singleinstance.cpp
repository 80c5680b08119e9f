#include "singleinstance.h"

#include "dialogs.h"
#include "windowmanager.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

const QByteArray kRequest = QByteArrayLiteral("activate\n");
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
// Longer than any request; a peer sending more without a line end is not one of us.
constexpr qint64 kMaxLine = 64;

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(std::max<qint64>(0, deadline.remainingTime()));
}

bool canComeForward(const QWidget *w)
{
    const Qt::WindowType type = w->windowType();
    return w->isVisible() && type != Qt::ToolTip && type != Qt::Popup;
}

} // namespace

SingleInstance::SingleInstance(const QString &dataDir, QObject *parent)
    : QObject(parent), m_name(serverName(dataDir)), m_lock(QDir(dataDir).filePath(QStringLiteral("tessary.lock")))
{
    // A running copy keeps its lock however long it runs; a dead one is told by its process id
    // (and the system's own lock on the file), never by the file's age. Judging by age would
    // also make a later start write beside the lock while the running copy is alive.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString &dataDir)
{
    const QFileInfo info(dataDir);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
#ifdef Q_OS_WIN
    // The same folder may be written in either case there.
    path = path.toLower();
#endif
    return QStringLiteral("tessary-") +
           QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex());
}

SingleInstance::Role SingleInstance::tryBecomePrimary()
{
    if (m_lock.isLocked())
        return Role::Primary;
    if (!m_lock.tryLock(0)) {
        // A folder the program cannot write to keeps the program as it was: no lock, no guard.
        return m_lock.error() == QLockFile::LockFailedError ? Role::Secondary : Role::Unguarded;
    }
    listen();
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
            if (window)
                m_lastActive = window;
        });
    }
    return Role::Primary;
}

void SingleInstance::listen()
{
    m_server = std::make_unique<QLocalServer>();
    // Only the same user's starts may ask.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            answer(socket);
    });
    // The lock is ours, so a socket of this name is what a crashed copy left behind.
    QLocalServer::removeServer(m_name);
    // Without the socket the program still runs and still holds the folder; later starts then
    // get no answer and say that the program is running.
    m_server->listen(m_name);
}

void SingleInstance::answer(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto read = [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxLine)
                socket->abort();
            return;
        }
        const QByteArray request = socket->readLine(kMaxLine + 1);
        if (request == kRequest) {
            Q_EMIT activationRequested();
            socket->write(kAnswer);
            // Sent now, not when the event loop next runs: the asking start is waiting for it.
            socket->flush();
        }
        socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    read();
}

bool SingleInstance::notifyPrimary(std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
#ifdef Q_OS_WIN
    // The running copy may take the foreground only when this start, which has it, allows it.
    qint64 pid = 0;
    if (m_lock.getLockInfo(&pid, nullptr, nullptr) && pid > 0)
        AllowSetForegroundWindow(DWORD(pid));
#endif
    QLocalSocket socket;
    // The running copy takes its lock a moment before it listens: try again until the deadline.
    for (;;) {
        socket.connectToServer(m_name);
        if (socket.waitForConnected(remainingMs(deadline)))
            break;
        const auto error = socket.error();
        if ((error != QLocalSocket::ServerNotFoundError && error != QLocalSocket::ConnectionRefusedError) ||
            deadline.hasExpired())
            return false;
        QThread::msleep(std::min(50, remainingMs(deadline)));
    }
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(remainingMs(deadline)))
        return false;
    // A hung copy still accepts the connection (the system does that for it), but never answers.
    while (!socket.canReadLine()) {
        if (socket.bytesAvailable() > kMaxLine || !socket.waitForReadyRead(remainingMs(deadline)))
            return false;
    }
    return socket.readLine(kMaxLine + 1) == kAnswer;
}

QWidget *SingleInstance::frontmostWindow() const
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    if (m_lastActive) {
        for (QWidget *w : windows) {
            if (w->windowHandle() == m_lastActive && canComeForward(w))
                return w;
        }
    }
    for (QWidget *w : windows) {
        if (canComeForward(w))
            return w;
    }
    return nullptr;
}

void SingleInstance::bringForward() const
{
    bringToFront(frontmostWindow());
}

int handOverToPrimary(SingleInstance &instance, Dialogs &dialogs, std::chrono::milliseconds timeout)
{
    if (instance.notifyPrimary(timeout))
        return 0;
    dialogs.message(nullptr, QStringLiteral("Tessary 已经在运行。"));
    return 1;
}
