#include "importrules.h"

#include "bankstore.h"
#include "fieldvalue.h"
#include "fileops.h"
#include "layout.h"
#include "learningstore.h"
#include "notesstore.h"
#include "optionletters.h"
#include "paper/scheduler.h"
#include "previewreading.h"
#include "reviewlogstore.h"
#include "textrules.h"

#include <QElapsedTimer>
#include <QHash>

#include <deque>
#include <map>
#include <unordered_map>

namespace importrules {

namespace {

const QString kId = QString::fromUtf16(bankfield::id);
const QString kStem = QString::fromUtf16(bankfield::stem);
const QString kOptions = QString::fromUtf16(bankfield::options);
const QString kAnswer = QString::fromUtf16(bankfield::answer);
const QString kWrongCount = QString::fromUtf16(bankfield::wrongCount);

// What a question kept its learning record by: its stem, options and answer, exactly.
QString questionKey(const QString &stem, const QString &options, const QString &answer)
{
    return stem + QChar(0x1f) + options + QChar(0x1f) + answer;
}

// The learning record and the wrong-answer counts of the bank's questions before a re-import, by
// their texts: a question that comes back unchanged keeps its schedule, its star and its count in
// the wrong-question book under its new number.
class KeptLearning
{
public:
    // Reads the current bank's learning record; false (the store says why) when it cannot be read.
    bool read(BankStore &store)
    {
        std::map<int, Kept> byRecord; // in record order
        // A count that cannot be read (damage) is not carried over: the re-import mends the bank.
        const QList<FieldValue> wrongCounts = store.readColumn(kWrongCount);
        for (qsizetype i = 0; i < wrongCounts.size(); ++i)
            if (const int count = wrongCounts[i].toInt(); count > 0)
                byRecord[int(i) + 1].wrongCount = count;
        m_holds = learningstore::holdsRecord(store);
        std::optional<std::vector<learningstore::Row>> rows;
        std::optional<std::vector<int>> stars;
        if (m_holds) {
            rows = learningstore::readAll(store);
            // A damaged schedule is not carried over: the re-import mends the bank.
            if (!rows && store.lastError() != StoreError::DamagedValue)
                return false;
            stars = learningstore::starred(store);
            if (!stars && store.lastError() != StoreError::DamagedValue)
                return false;
        }
        // The review log goes with its questions, so that a re-import keeps what the schedule
        // learns from; a damaged log is not carried over, as a damaged schedule is not.
        if (reviewlogstore::holdsLog(store)) {
            std::optional<std::vector<reviewlogstore::Entry>> log = reviewlogstore::readAll(store);
            if (!log && store.lastError() != StoreError::DamagedValue)
                return false;
            m_log = log ? std::move(*log) : std::vector<reviewlogstore::Entry>();
            m_holdsLog = true;
            for (const reviewlogstore::Entry &e : m_log)
                byRecord[e.record];
        }
        if (rows)
            for (const learningstore::Row &r : *rows)
                if (learning::isValid({r.stability, r.difficulty, r.due, r.lastReview, r.reviews, r.lapses}))
                    byRecord[r.record].row = r;
        if (stars)
            for (const int star : *stars)
                byRecord[star].starred = true;
        if (byRecord.empty())
            return true;
        const QList<FieldValue> stems = store.readColumn(kStem);
        const QList<FieldValue> options = store.readColumn(kOptions);
        const QList<FieldValue> answers = store.readColumn(kAnswer);
        const qsizetype n = store.recordCount();
        if (stems.size() != n || options.size() != n || answers.size() != n)
            return false;
        m_byTexts.reserve(qsizetype(byRecord.size()));
        for (auto &[record, kept] : byRecord) {
            const qsizetype i = record - 1;
            kept.record = record;
            m_byTexts[questionKey(stems[i].toText(), options[i].toText(), answers[i].toText())].push_back(kept);
        }
        return true;
    }

    // Writes the record of the questions now numbered 1..n that match a kept one (the same texts
    // twice take the kept ones in their old order) and drops the rest.
    bool write(BankStore &store, const QuestionSource &questions)
    {
        std::vector<learningstore::Row> rows;
        std::vector<int> stars;
        std::unordered_map<int, int> renumbered; // old record -> new
        if (!m_byTexts.isEmpty()) {
            for (int i = 0; i < questions.size(); ++i) {
                const ImportedQuestion q = questions.at(i);
                const auto it = m_byTexts.find(questionKey(q.stem, q.options, q.answer));
                if (it == m_byTexts.end() || it->empty())
                    continue;
                const Kept kept = it->front();
                it->pop_front();
                const int record = i + 1;
                renumbered[kept.record] = record;
                if (kept.row) {
                    rows.push_back(*kept.row);
                    rows.back().record = record;
                }
                if (kept.starred)
                    stars.push_back(record);
                if (kept.wrongCount > 0 &&
                    !(store.goToRecord(record) && store.writeField(kWrongCount, qint32(kept.wrongCount))))
                    return false;
            }
        }
        if (m_holdsLog) {
            std::vector<reviewlogstore::Entry> log;
            log.reserve(m_log.size());
            for (reviewlogstore::Entry e : m_log)
                if (const auto it = renumbered.find(e.record); it != renumbered.end()) {
                    e.record = it->second;
                    log.push_back(e);
                }
            if (!reviewlogstore::replaceAll(store, log))
                return false;
        }
        if (!m_holds && !learningstore::holdsRecord(store) && rows.empty() && stars.empty())
            return true;
        return learningstore::replaceAll(store, rows, stars);
    }

private:
    struct Kept {
        int record = 0; // its number before the re-import
        std::optional<learningstore::Row> row;
        bool starred = false;
        int wrongCount = 0;
    };
    bool m_holds = false;
    bool m_holdsLog = false;
    std::vector<reviewlogstore::Entry> m_log;
    QHash<QString, std::deque<Kept>> m_byTexts;
};

// Replaces the current bank's records with the questions in one transaction, keeping the
// learning record of the questions that come back unchanged. Empty text when done; otherwise the
// store's reason, and the bank keeps its earlier records.
QString replaceRecords(BankStore &store, const QuestionSource &questions)
{
    // The store's reason names the cause where the system told one ("磁盘空间不足").
    const auto reason = [&store] {
        const QString text = store.lastErrorText();
        return text.isEmpty() ? storeErrorText(StoreError::Unknown) : text;
    };
    BankStore::Batch batch(store);
    // Without a transaction a failure half-way would leave half a bank: write nothing then.
    if (!batch.isActive())
        return reason();
    KeptLearning kept;
    if (!kept.read(store))
        return reason();
    std::vector<notesstore::Note> notes;
    notes.reserve(std::size_t(questions.size()));
    bool ok = store.clearRecords();
    for (int i = 0; ok && i < questions.size(); ++i) {
        const ImportedQuestion q = questions.at(i);
        ok = store.addBlankRecord() && store.writeField(kId, q.id) && store.writeField(kStem, q.stem) &&
             store.writeField(kOptions, q.options) && store.writeField(kAnswer, q.answer);
        if (ok && !(notesstore::fits(q.explanation) && notesstore::fits(q.chapter)))
            ok = store.failedRead(StoreError::TextTooLong);
        // The store keeps texts whole up to its bound and refuses longer ones: say which question.
        if (!ok && store.lastError() == StoreError::TextTooLong)
            return u"第" + QString::number(q.id) + u"题：" + store.lastErrorText();
        if (!q.explanation.isEmpty() || !q.chapter.isEmpty())
            notes.push_back({store.currentRecord(), q.explanation, q.chapter});
    }
    ok = ok && kept.write(store, questions) && notesstore::replaceAll(store, notes);
    if (!ok)
        return reason(); // the batch rolls back as it ends
    return batch.commit() ? QString() : reason();
}

bool isDamage(StoreError e)
{
    switch (e) {
    case StoreError::DamagedStructure:
    case StoreError::DamagedFields:
    case StoreError::DamagedNumbering:
    case StoreError::DamagedValue:
    case StoreError::DamagedPages:
        return true;
    default:
        return false;
    }
}

// Why an answer cannot be answered right, or empty when it can.
QString answerWarning(const QString &answer, const QString &options)
{
    const QString letters = text::removeSpaces(answer);
    if (letters.isEmpty())
        return QStringLiteral("答案为空");
    QStringList reasons;
    const QStringView known(text::kOptionLetters);
    bool lettersOnly = true;
    for (QChar c : letters)
        lettersOnly = lettersOnly && known.contains(c);
    if (!lettersOnly) {
        reasons.append(QStringLiteral("答案“") + letters + QStringLiteral("”含有A到G以外的字符"));
    } else {
        const text::OptionFlags offered = text::visibleOptions(options);
        QString missing;
        bool ordered = true;
        qsizetype previous = -1;
        for (QChar c : letters) {
            const qsizetype box = known.indexOf(c);
            if (!offered[std::size_t(box)] && !missing.contains(c))
                missing += c;
            ordered = ordered && box > previous;
            previous = box;
        }
        if (!missing.isEmpty())
            reasons.append(QStringLiteral("选项中找不到答案") + missing + QStringLiteral("的选项"));
        if (!ordered)
            reasons.append(QStringLiteral("答案字母应按A到G的顺序且不重复"));
    }
    return reasons.join(QStringLiteral("；"));
}

} // namespace

PreviewCheck checkPreviewRows(int rowCount, const PreviewCell &cell, const std::function<void()> &letEventsThrough)
{
    constexpr qint64 kEventIntervalMs = 30;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    PreviewCheck check;
    const int n = std::max(rowCount, 0) / 2;
    for (int i = 1; i <= n; ++i) {
        if (letEventsThrough && i % 256 == 0 && sinceEvents.elapsed() >= kEventIntervalMs) {
            letEventsThrough();
            sinceEvents.restart();
        }
        const int stemRow = 2 * i - 2;
        const QString options = cell(stemRow + 1, 0);
        const QString answerReason = answerWarning(cell(stemRow, 1), options);
        const bool blankOptions = text::isBlank(options);
        if (!answerReason.isEmpty())
            check.rows.push_back({stemRow, answerReason});
        if (blankOptions)
            check.rows.push_back({stemRow + 1, QStringLiteral("选项为空")});
        if (!answerReason.isEmpty() || blankOptions)
            ++check.questionCount;
    }
    return check;
}

QString damagedBankReplacedMessage(const QString &damage)
{
    return damage + QStringLiteral("\r\n已用导入的题目重建了这个题库");
}

QString checkSummary(int questionCount)
{
    if (questionCount <= 0)
        return QString();
    return QStringLiteral("发现") + QString::number(questionCount) + QStringLiteral("道题可能有误，已用红色标出");
}

QString importBankName(const QString &workbookPath)
{
    const qsizetype start = workbookPath.lastIndexOf(u'/') + 1;
    const qsizetype dot = workbookPath.lastIndexOf(u'.');
    const qsizetype length = dot - start;
    return length > 0 ? workbookPath.mid(start, length) : QString();
}

QString importTargetPath(const QString &runDir, const QString &user, const QString &bankName)
{
    return layout::bankPath(runDir, user, bankName);
}

QuestionSource previewQuestions(int rowCount, PreviewCell cell)
{
    return QuestionSource(std::max(rowCount, 0) / 2, [cell = std::move(cell)](int index) {
        const int stemRow = 2 * index;
        return ImportedQuestion{qint32(index + 1), cell(stemRow, previewcolumn::text), cell(stemRow + 1, previewcolumn::text),
                                cell(stemRow, previewcolumn::answer), cell(stemRow, previewcolumn::explanation),
                                cell(stemRow, previewcolumn::chapter)};
    });
}


QString reimportQuestion(const QString &bankName)
{
    return QStringLiteral("题库“") + bankName +
           QStringLiteral("”已存在，导入将用新的题目替换它。题目相同的收藏、复习计划和错题记录会保留。是否继续？");
}

ImportOutcome importQuestions(BankStore &store, const QString &runDir, const QString &user, const QString &bankName,
                              const QuestionSource &questions)
{
    ImportOutcome outcome;
    if (questions.empty()) {
        outcome.messages.append(QString::fromUtf16(kTryAgain));
        return outcome;
    }
    outcome.touchedBank = true;

    const QString root = layout::bankRoot(runDir);
    if (!fileops::pathExists(root))
        fileops::createDirectory(root);
    // The user's folder may exist already; a failure shows later as a failed bank creation.
    if (!user.isEmpty())
        fileops::createDirectory(layout::bankFolder(runDir, user));

    const QString target = importTargetPath(runDir, user, bankName);
    outcome.targetPath = target;
    bool open = false;
    QString reason;
    if (!fileops::fileExists(target)) {
        // A bank whose file was deleted from outside may still be open in the store (the deleted
        // file lives on behind its handle): it is closed, and made anew like any missing bank.
        store.closeBank(target);
        if (!store.createBank(target, bankSchema()))
            outcome.messages.append(QString::fromUtf16(kCreateFailed));
        else if (!(open = store.openBank(target)))
            outcome.messages.append(QString::fromUtf16(kOpenFailed));
    } else if (!(open = store.openBank(target))) {
        // A damaged bank is replaced: the import writes every record anew anyway, and importing
        // again could never succeed otherwise. A file of a newer format, one that is no bank or
        // one held by another program is left alone.
        if (isDamage(store.lastError())) {
            const QString damage = store.lastErrorText();
            if (store.createBank(target, bankSchema()) && (open = store.openBank(target)))
                outcome.replacedDamaged = damage;
        }
        if (!open)
            outcome.messages.append(QString::fromUtf16(kOpenFailed));
    }
    // Whether importing again may help: not for a bank of a newer version, nor for a folder or a
    // file that cannot be written.
    bool retryHelps = true;
    const auto noteFailure = [&store, &retryHelps] {
        const fileops::StorageCause cause = store.lastCause();
        retryHelps = store.lastError() != StoreError::NewerFormat && cause != fileops::StorageCause::FolderNotWritable &&
                     cause != fileops::StorageCause::FileNotWritable;
    };
    if (!open) {
        reason = store.lastErrorText();
        noteFailure();
    }

    QString writeFailure;
    if (open && store.setCurrentBank(target)) {
        writeFailure = replaceRecords(store, questions);
        if (!writeFailure.isEmpty())
            noteFailure();
        outcome.recordCount = store.recordCount();
    }
    if (reason.isEmpty())
        reason = writeFailure.isEmpty() ? store.lastErrorText() : writeFailure;
    // Only a bank written now is reported imported.
    if (outcome.recordCount <= 0 || !open || !writeFailure.isEmpty()) {
        outcome.messages.append(retryHelps ? reason + QString::fromUtf16(kTryAgain) : reason);
    } else {
        if (!outcome.replacedDamaged.isEmpty())
            outcome.messages.append(damagedBankReplacedMessage(outcome.replacedDamaged));
        outcome.messages.append(QString::fromUtf16(kImported));
    }
    return outcome;
}

} // namespace importrules
