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
#include <QMutex>
#include <QSet>
#include <QSysInfo>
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

// The folders (by socket name) whose lock this process holds, so that a second SingleInstance
// of the same process does not take a lock naming this process's own id for one left behind.
QMutex g_heldMutex;
QSet<QString> &heldFolders()
{
    static QSet<QString> held;
    return held;
}

bool heldByThisProcess(const QString &name)
{
    const QMutexLocker locker(&g_heldMutex);
    return heldFolders().contains(name);
}

// True when a lock file's host name is this machine's. The toolkit writes the computer's name,
// which on Windows may be the short name in capitals or the network name.
bool isThisMachine(const QString &host)
{
    if (host.isEmpty() || host == QSysInfo::machineHostName())
        return true;
#ifdef Q_OS_WIN
    return host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0 ||
           host.compare(qEnvironmentVariable("COMPUTERNAME"), Qt::CaseInsensitive) == 0;
#else
    return false;
#endif
}

// Sends a connected running copy the request and waits, until deadline, for its answer. A hung
// copy still accepts the connection (the system does that for it), but never answers.
bool requestAnswered(QLocalSocket &socket, const QDeadlineTimer &deadline)
{
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(remainingMs(deadline)))
        return false;
    while (!socket.canReadLine()) {
        if (socket.bytesAvailable() > kMaxLine || !socket.waitForReadyRead(remainingMs(deadline)))
            return false;
    }
    return socket.readLine(kMaxLine + 1) == kAnswer;
}

bool canComeForward(const QWidget *w)
{
    const Qt::WindowType type = w->windowType();
    return w->isVisible() && type != Qt::ToolTip && type != Qt::Popup;
}

} // namespace

SingleInstance::SingleInstance(const QString &dataDir, QObject *parent)
    : QObject(parent),
      m_name(serverName(dataDir)),
      m_lock(QDir(dataDir).filePath(QStringLiteral("tessary.lock")))
{
    // A running copy keeps its lock however long it runs; a dead one is told by what the lock
    // file names and the system's own lock on the file, never by the file's age. Judging by age
    // would also make a later start write beside the lock while the running copy is alive.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_lock.isLocked()) {
        const QMutexLocker locker(&g_heldMutex);
        heldFolders().remove(m_name);
    }
}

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

QString SingleInstance::foreignLockQuestion(const QString &host)
{
    return QStringLiteral("此文件夹可能正被另一台电脑（") + host +
           QStringLiteral("）上的Tessary使用。同时使用会损坏题库。仍要打开吗？");
}

bool SingleInstance::lockMayBeTaken()
{
    if (heldByThisProcess(m_name))
        return false;
    qint64 pid = 0;
    QString host, program;
    // Unreadable: cut short by a crash while it was written, or emptied by some tool. A holder
    // that is just writing it keeps it open, so the removal fails for it.
    if (!m_lock.getLockInfo(&pid, &host, &program) || isThisMachine(host))
        return true;
    if (!m_askForeign)
        return true;
    if (!m_foreignAnswer)
        m_foreignAnswer = m_askForeign(host);
    return *m_foreignAnswer;
}

bool SingleInstance::takeLock()
{
    if (m_lock.tryLock(0))
        return true;
    if (m_lock.error() != QLockFile::LockFailedError)
        return false;
    // The removal fails while the holder lives, since it keeps the file open and locked.
    return lockMayBeTaken() && m_lock.removeStaleLockFile() && m_lock.tryLock(0);
}

SingleInstance::Role SingleInstance::tryBecomePrimary()
{
    if (m_lock.isLocked())
        return Role::Primary;
    if (!takeLock()) {
        if (m_foreignAnswer == false)
            return Role::Declined;
        // A folder the program cannot write to keeps the program as it was: no lock, no guard.
        return m_lock.error() == QLockFile::LockFailedError ? Role::Secondary : Role::Unguarded;
    }
    {
        const QMutexLocker locker(&g_heldMutex);
        heldFolders().insert(m_name);
    }
    // Later starts are answered from the event loop, so they are taken only once it runs; until
    // then a later start sees the folder held but no socket, and waits while this copy starts.
    QMetaObject::invokeMethod(this, &SingleInstance::listen, Qt::QueuedConnection);
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
            if (window)
                m_lastActive = window;
        });
    }
    return Role::Primary;
}

bool SingleInstance::runningCopyAnswers(std::chrono::milliseconds wait)
{
    const QDeadlineTimer deadline(wait);
    QLocalSocket socket;
    socket.connectToServer(m_name);
    return socket.waitForConnected(remainingMs(deadline)) && requestAnswered(socket, deadline);
}

void SingleInstance::answerLaterStarts()
{
    QMetaObject::invokeMethod(this, &SingleInstance::listen, Qt::QueuedConnection);
}

QString SingleInstance::unwritableFolderMessage()
{
    return QStringLiteral("Tessary所在的文件夹不能写入：这次运行中的导入、练习记录和设置都不会保存。");
}

void SingleInstance::listen()
{
    if (m_server)
        return;
    m_server = std::make_unique<QLocalServer>();
    // Only the same user's starts may ask.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            answer(socket);
    });
    // The lock is ours (or, unguarded, no copy answered on it), so a socket of this name is what
    // a crashed copy left behind.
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

SingleInstance::Handover SingleInstance::notifyPrimary(std::chrono::milliseconds startWait,
                                                       std::chrono::milliseconds answerWait)
{
    const QDeadlineTimer startDeadline(startWait);
#ifdef Q_OS_WIN
    // The running copy may take the foreground only when this start, which has it, allows it.
    qint64 pid = 0;
    if (m_lock.getLockInfo(&pid, nullptr, nullptr) && pid > 0)
        AllowSetForegroundWindow(DWORD(pid));
#endif
    QLocalSocket socket;
    // The running copy listens once its event loop runs: until then it is starting, and this
    // start waits as long as it lives (it keeps the lock) and the start allowance lasts.
    for (;;) {
        socket.connectToServer(m_name);
        if (socket.waitForConnected(remainingMs(startDeadline)))
            break;
        const auto error = socket.error();
        if (error != QLocalSocket::ServerNotFoundError && error != QLocalSocket::ConnectionRefusedError)
            return Handover::NoAnswer;
        if (tryBecomePrimary() == Role::Primary)
            return Handover::TookOver;
        if (startDeadline.hasExpired())
            return Handover::NoAnswer;
        QThread::msleep(std::min(50, remainingMs(startDeadline)));
    }
    if (requestAnswered(socket, QDeadlineTimer(answerWait)))
        return Handover::Answered;
    // It may have ended just as it was asked.
    return tryBecomePrimary() == Role::Primary ? Handover::TookOver : Handover::NoAnswer;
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

std::optional<int> handOverToPrimary(SingleInstance &instance, Dialogs &dialogs,
                                     std::chrono::milliseconds startWait, std::chrono::milliseconds answerWait)
{
    switch (instance.notifyPrimary(startWait, answerWait)) {
    case SingleInstance::Handover::Answered:
        return 0;
    case SingleInstance::Handover::TookOver:
        return std::nullopt;
    case SingleInstance::Handover::NoAnswer:
        break;
    }
    dialogs.message(nullptr, QStringLiteral("Tessary 已经在运行。"));
    return 1;
}
