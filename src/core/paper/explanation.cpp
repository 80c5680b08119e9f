#include "explanation.h"

#include "bankstore.h"
#include "notesstore.h"

namespace explanation {

QString lineOf(BankStore &store, int record)
{
    std::optional<notesstore::Note> note;
    if (!notesstore::readOne(store, record, note))
        return store.lastErrorText();
    if (!note || note->explanation.isEmpty())
        return QString();
    return QString::fromUtf16(kCaption) + note->explanation;
}

QString withLine(const QString &detail, const QString &line)
{
    return line.isEmpty() ? detail : detail + QStringLiteral("\r\n\r\n") + line;
}

} // namespace explanation
