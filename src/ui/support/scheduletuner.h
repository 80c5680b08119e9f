#pragma once
// Fits a bank's schedule to its learner off the window's thread: after a run, the bank's review
// log is read here, fitted on a thread of its own (scheduletuning.h says when a fit is due and
// what it leaves in the bank) and the outcome written back here, on the window's thread, which
// alone uses the store. One fit at a time; the bank asked for last meanwhile is taken next (any
// other is asked for again after its next run). Closing the program cancels a fit under way.
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class BankStore;
class QThread;

class ScheduleTuner : public QObject
{
    Q_OBJECT
public:
    explicit ScheduleTuner(BankStore &store);
    ~ScheduleTuner() override;

    // Starts a fit of the bank's schedule when its log calls for one; does nothing otherwise.
    void tuneIfDue(const QString &bankPath);
    bool isFitting() const { return m_thread != nullptr; }

Q_SIGNALS:
    // A fit of that bank ended and what it came to is stored (or could not be: the next run
    // tries again).
    void tuned(const QString &bankPath);

private:
    BankStore &m_store;
    QThread *m_thread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    QString m_next; // the bank asked for last while a fit was under way
};
