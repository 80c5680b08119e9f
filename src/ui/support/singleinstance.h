#pragma once
// One running copy of the program per data folder. The first start takes a lock file in the
// folder and, once its event loop runs, listens on a local socket named after the folder; a later
// start finds the lock held, asks the running copy through the socket to bring its frontmost
// window forward and ends without touching any file. Two data folders (two installed copies)
// never meet.
//
// A lock never outlives its holder: the holder keeps the lock file open (and locked) for as long
// as it runs, so the system refuses to remove it while the holder lives. That, not what the file
// names, tells whether the folder is held: a lock file copied with its folder (or a folder moved)
// names a live copy running on another folder, and is taken over like one whose process has
// ended, one naming this very process (process ids come round again, under Wine at once) and one
// that cannot be read. Only a lock written on another computer is asked about first: on a
// network drive that computer's lock is not seen by this one's system, and two copies writing
// the same banks would damage them; a USB stick pulled from a running computer leaves the same.
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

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
        Declined,  // the lock came from another computer and the user chose not to take it over
    };
    // What a later start's request came to.
    enum class Handover {
        Answered, // the running copy came forward
        NoAnswer, // it is alive but does not answer (hung), or is still starting after kStartTimeout
        TookOver, // it ended meanwhile: this start now holds the folder (Role::Primary)
    };
    // How long a later start waits for a running copy that is alive but has not begun to answer
    // (it answers once its event loop runs, after its first window is built).
    static constexpr std::chrono::milliseconds kStartTimeout{60000};
    // How long it waits for the answer once the running copy takes requests, before calling it hung.
    static constexpr std::chrono::milliseconds kAnswerTimeout{5000};

    explicit SingleInstance(const QString &dataDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Asked, once, when the folder's lock was written on another computer: true takes it over.
    // Without a question such a lock is taken over.
    void setForeignLockQuestion(std::function<bool(const QString &host)> ask) { m_askForeign = std::move(ask); }
    // The question the program asks then.
    static QString foreignLockQuestion(const QString &host);

    // Takes the folder's lock (taking over one a dead copy left behind) and, when it is ours,
    // answers later starts from the moment the event loop runs. Writes nothing but the lock file,
    // and only when it gets it.
    Role tryBecomePrimary();
    // Where no lock can be made (Role::Unguarded), the local server alone keeps the folder to one
    // copy: true when a copy running unguarded on the folder answered and came forward (this
    // start then ends); otherwise answerLaterStarts() makes this copy the one that answers.
    bool runningCopyAnswers(std::chrono::milliseconds wait = kAnswerTimeout);
    void answerLaterStarts();
    // What such a start says before it runs on.
    static QString unwritableFolderMessage();

    // Asks the copy holding the lock to come forward. Waits up to startWait while that copy is
    // alive and not yet taking requests, then up to answerWait for its answer; takes the folder
    // over when the copy ends meanwhile.
    Handover notifyPrimary(std::chrono::milliseconds startWait = kStartTimeout,
                           std::chrono::milliseconds answerWait = kAnswerTimeout);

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
    // Takes the lock when it is free or left behind by a dead copy.
    bool takeLock();
    // True when the existing lock file may be removed and taken: any but this process's own, and
    // one from another computer only when the user agrees (see above). The system still refuses
    // the removal of a live holder's file.
    bool lockMayBeTaken();
    void listen();
    void answer(QLocalSocket *socket);

    QString m_name;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
    QPointer<QWindow> m_lastActive;
    std::function<bool(const QString &host)> m_askForeign;
    std::optional<bool> m_foreignAnswer;
};

// What a later start does once tryBecomePrimary() said Secondary: asks the running copy to come
// forward and, when it does not answer, says in a message box that the program is running.
// Returns the exit code (0 when the running copy answered, 1 otherwise), or nothing when the
// running copy ended meanwhile and this start now holds the folder and runs on as the program.
std::optional<int> handOverToPrimary(SingleInstance &instance, Dialogs &dialogs,
                                     std::chrono::milliseconds startWait = SingleInstance::kStartTimeout,
                                     std::chrono::milliseconds answerWait = SingleInstance::kAnswerTimeout);
