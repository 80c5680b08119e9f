#include "scheduletuner.h"

#include "bankstore.h"
#include "paper/scheduletuning.h"

#include <QThread>

namespace {

// Makes the bank at path current for a step and the one before current again afterwards, so a
// fit stored between two steps of a window leaves its bank as the window left it.
class BankForStep
{
public:
    BankForStep(BankStore &store, const QString &path) : m_store(store), m_before(store.currentBankPath())
    {
        m_open = store.openBank(path);
    }
    ~BankForStep()
    {
        if (!m_before.isEmpty())
            (void)m_store.setCurrentBank(m_before);
    }
    bool isOpen() const { return m_open; }

private:
    BankStore &m_store;
    QString m_before;
    bool m_open = false;
};

} // namespace

ScheduleTuner::ScheduleTuner(BankStore &store) : m_store(store) {}

ScheduleTuner::~ScheduleTuner()
{
    if (!m_thread)
        return;
    m_cancelled->store(true);
    m_thread->wait();
    delete m_thread;
}

void ScheduleTuner::tuneIfDue(const QString &bankPath)
{
    if (m_thread) {
        m_next = bankPath;
        return;
    }
    std::optional<std::vector<learning::LoggedReview>> log;
    {
        const BankForStep bank(m_store, bankPath);
        if (bank.isOpen())
            log = scheduletuning::dueFit(m_store);
    }
    if (!log)
        return;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto result = std::make_shared<std::optional<learning::FitResult>>();
    m_cancelled = cancelled;
    const int markings = int(log->size());
    m_thread = QThread::create([log = std::move(*log), cancelled, result] {
        *result = learning::fitWeights(log, [cancelled] { return cancelled->load(); });
    });
    // Only a fit that ran its course comes here: a cancelled one ends with the tuner.
    connect(m_thread, &QThread::finished, this, [this, bankPath, markings, result] {
        m_thread->deleteLater();
        m_thread = nullptr;
        {
            const BankForStep bank(m_store, bankPath);
            if (bank.isOpen())
                (void)scheduletuning::storeFit(m_store, markings, *result);
        }
        Q_EMIT tuned(bankPath);
        if (!m_next.isEmpty())
            tuneIfDue(std::exchange(m_next, QString()));
    });
    m_thread->start(QThread::LowPriority);
}
