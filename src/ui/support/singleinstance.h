#pragma once
// One running copy of the program per data folder. The first start takes a lock file in the
// folder and listens on a local socket named after the folder; a later start finds the lock held,
// asks the running copy through the socket to bring its frontmost window forward and ends
// without touching any file. Two data folders (two installed copies) never meet.
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>

class Dialogs;
class QLocalServer;
class QLocalSocket;
class QWidget;
class QWindow;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        Primary,   // holds the folder's lock and answers later starts
        Secondary, // another live copy holds the lock
        Unguarded, // no lock can be made there (a read-only folder): runs as before, unguarded
    };
    // How long a later start waits for the running copy's answer before calling it hung.
    static constexpr std::chrono::milliseconds kAnswerTimeout{3000};

    explicit SingleInstance(const QString &dataDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder's lock (recovering one a crashed copy left behind) and, when it is ours,
    // starts answering later starts. Writes nothing but the lock file, and only when it gets it.
    Role tryBecomePrimary();
    // Asks the copy holding the lock to come forward; true once it has answered in time.
    bool notifyPrimary(std::chrono::milliseconds timeout = kAnswerTimeout);

    // The window a request brings forward: an open modal window (it has to stay on top), else
    // the active window, else the one last active, else any visible one; nullptr when none.
    QWidget *frontmostWindow() const;
    // Brings frontmostWindow() forward (restoring it when minimised) and gives it the focus.
    void bringForward() const;

    // The local socket's name: short, valid on every platform, the same for every spelling of
    // the same folder and different for different folders.
    static QString serverName(const QString &dataDir);

Q_SIGNALS:
    // A later start asked this copy to come forward.
    void activationRequested();

private:
    void listen();
    void answer(QLocalSocket *socket);

    QString m_name;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
    QPointer<QWindow> m_lastActive;
};

// What a later start does once tryBecomePrimary() said Secondary: asks the running copy to come
// forward and, when it does not answer, says in a message box that the program is running.
// Returns the exit code: 0 when the running copy answered, 1 otherwise.
int handOverToPrimary(SingleInstance &instance, Dialogs &dialogs,
                      std::chrono::milliseconds timeout = SingleInstance::kAnswerTimeout);
