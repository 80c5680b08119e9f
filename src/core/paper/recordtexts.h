#pragma once
// Some text fields of a bank's records, read from the bank when a list first shows a record and
// kept while it stays in view: a list of a hundred thousand questions opens without reading
// every text, and scrolling reads only the rows it reaches.
#include <QHash>
#include <QString>
#include <QStringList>

class BankStore;

class RecordTexts
{
public:
    // Reads `fields` of the bank at bankPath through the store, which must outlast this.
    RecordTexts(BankStore &store, const QString &bankPath, const QStringList &fields);

    // The text of fields[field] in record `record`: "" for a record the bank does not hold, a
    // bank that cannot be opened or a read that failed (failure() then says why).
    QString text(int record, int field);
    // Why the first read that failed did, "" while none has.
    QString failure() const { return m_failure; }

private:
    QStringList read(int record);

    BankStore &m_store;
    QString m_bankPath;
    QStringList m_fields;
    QHash<int, QStringList> m_kept;
    QString m_failure;
};
