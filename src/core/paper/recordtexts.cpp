#include "paper/recordtexts.h"

#include "bankstore.h"

namespace {
// Far more records than any list shows at once; past it the kept texts start again, so that
// scrolling through a whole bank never keeps it all.
constexpr int kKeptRecords = 2048;
} // namespace

RecordTexts::RecordTexts(BankStore &store, const QString &bankPath, const QStringList &fields)
    : m_store(store), m_bankPath(bankPath), m_fields(fields)
{
}

QString RecordTexts::text(int record, int field)
{
    if (field < 0 || field >= m_fields.size())
        return QString();
    auto kept = m_kept.constFind(record);
    if (kept == m_kept.cend()) {
        if (m_kept.size() >= kKeptRecords)
            m_kept.clear();
        kept = m_kept.insert(record, read(record));
    }
    return kept->value(field);
}

QStringList RecordTexts::read(int record)
{
    const auto failed = [this] {
        if (m_failure.isEmpty())
            m_failure = m_store.lastErrorText();
        return QStringList();
    };
    if (!m_store.openBank(m_bankPath))
        return failed();
    // A record outside the bank (a paper drawn from a bank that has since shrunk) shows nothing
    // rather than another record's texts.
    if (record < 1 || record > m_store.recordCount() || !m_store.goToRecord(record))
        return QStringList();
    QStringList texts;
    texts.reserve(m_fields.size());
    for (const QString &name : m_fields) {
        const FieldValue value = m_store.readField(name);
        if (m_store.lastError() != StoreError::None)
            return failed();
        texts.append(value.toText());
    }
    return texts;
}
