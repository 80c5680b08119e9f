#include "readahead.h"

#include <QByteArray>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <cstring>
#include <deque>

namespace wb {

namespace {

class ReadAheadStream : public PartStream
{
public:
    explicit ReadAheadStream(std::unique_ptr<PartStream> inner)
        : m_inner(std::move(inner)), m_stated(m_inner->statedSize())
    {
        m_thread.reset(QThread::create([this] { fillBlocks(); }));
        m_thread->start();
    }

    ~ReadAheadStream() override
    {
        {
            const QMutexLocker lock(&m_mutex);
            m_stop = true;
        }
        m_changed.wakeAll();
        m_thread->wait();
    }

    qint64 statedSize() const override { return m_stated; }

    PartStatus read(char *to, qint64 max, qint64 &got) override
    {
        got = 0;
        while (got < max) {
            if (m_taken == m_block.size()) {
                if (!nextBlock())
                    return got > 0 ? PartStatus::Ok : m_status;
            }
            const qint64 n = std::min(max - got, qint64(m_block.size() - m_taken));
            std::memcpy(to + got, m_block.constData() + m_taken, std::size_t(n));
            m_taken += qsizetype(n);
            got += n;
        }
        return PartStatus::Ok;
    }

private:
    static constexpr qsizetype kBlockBytes = qsizetype(256) << 10;
    static constexpr std::size_t kMostBlocksAhead = 4;

    // Waits for the next block the thread filled; false at the end of the part (m_status then says
    // whether it ended well).
    bool nextBlock()
    {
        QMutexLocker lock(&m_mutex);
        if (!m_block.isNull())
            m_spare = std::move(m_block);
        m_block = QByteArray();
        m_taken = 0;
        while (m_ready.empty() && !m_finished)
            m_changed.wait(&m_mutex);
        if (m_ready.empty())
            return false;
        m_block = std::move(m_ready.front());
        m_ready.pop_front();
        lock.unlock();
        m_changed.wakeAll();
        return true;
    }

    // The thread's work: fills blocks from the inner stream until its end, its failure, or until
    // the stream is destroyed.
    void fillBlocks()
    {
        for (;;) {
            QByteArray block;
            {
                QMutexLocker lock(&m_mutex);
                while (m_ready.size() >= kMostBlocksAhead && !m_stop)
                    m_changed.wait(&m_mutex);
                if (m_stop)
                    return;
                block = std::move(m_spare);
            }
            block.resize(kBlockBytes);
            qsizetype have = 0;
            PartStatus status = PartStatus::Ok;
            bool end = false;
            while (have < block.size()) {
                qint64 got = 0;
                status = m_inner->read(block.data() + have, block.size() - have, got);
                if (status != PartStatus::Ok || got == 0) {
                    end = true;
                    break;
                }
                have += qsizetype(got);
            }
            block.resize(have);
            {
                const QMutexLocker lock(&m_mutex);
                if (have > 0)
                    m_ready.push_back(std::move(block));
                if (end) {
                    m_finished = true;
                    m_status = status;
                }
            }
            m_changed.wakeAll();
            if (end)
                return;
        }
    }

    const std::unique_ptr<PartStream> m_inner;
    const qint64 m_stated;
    std::unique_ptr<QThread> m_thread;

    QMutex m_mutex;
    QWaitCondition m_changed;
    std::deque<QByteArray> m_ready; // filled, in order
    QByteArray m_spare;             // a block the reader is done with, to fill again
    bool m_finished = false;        // the thread has come to the end of the part, or to a failure
    PartStatus m_status = PartStatus::Ok;
    bool m_stop = false;

    // The reader's own: the block it takes bytes from, and how far.
    QByteArray m_block;
    qsizetype m_taken = 0;
};

} // namespace

std::unique_ptr<PartStream> readAhead(std::unique_ptr<PartStream> inner)
{
    return std::make_unique<ReadAheadStream>(std::move(inner));
}

} // namespace wb
