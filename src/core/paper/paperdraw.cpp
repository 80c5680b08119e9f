#include "paperdraw.h"

#include "bankstore.h"
#include "banksettings.h"
#include "textrules.h"

#include <cmath>

namespace paperdraw {

namespace {

QString field(const char16_t *name)
{
    return QString::fromUtf16(name);
}

// The "答案" texts of the first `count` records named in `records`, exactly as stored. A paper
// that takes a good part of the bank reads the whole column at once; a small one reads only
// its own records. nullopt when one cannot be read: a blank answer would mark every reply wrong.
std::optional<OneBasedArray<QString>> answersOf(BankStore &store, const OneBasedArray<int> &records, int count)
{
    OneBasedArray<QString> answers(count);
    const int n = store.recordCount();
    const QString answerField = field(bankfield::answer);
    if (qint64(count) * 4 >= n) {
        const QList<FieldValue> column = store.readColumn(answerField);
        if (store.lastError() != StoreError::None)
            return std::nullopt;
        for (int k = 1; k <= count; ++k) {
            const int rec = records[k];
            if (rec >= 1 && rec <= n)
                answers[k] = column[rec - 1].toText();
        }
        return answers;
    }
    for (int k = 1; k <= count; ++k) {
        store.goToRecord(records[k]);
        answers[k] = store.readField(answerField).toText();
        if (store.lastError() != StoreError::None)
            return std::nullopt;
    }
    return answers;
}

// Replaces the three arrays at once, so a paper is never half old and half new.
void setPaper(PaperState &paper, RunKind kind, int questionCount, OneBasedArray<int> records,
              OneBasedArray<QString> answers)
{
    paper.kind = kind;
    paper.questionCount = questionCount;
    paper.questionRecords = std::move(records);
    paper.correctAnswers = std::move(answers);
    paper.userAnswers = OneBasedArray<QString>(questionCount, QString::fromUtf16(kUnanswered));
    paper.timeLimitMinutes = 0;
    paper.chapter.clear();
}

OneBasedArray<int> recordsInOrder(int n)
{
    OneBasedArray<int> records(n);
    for (int i = 1; i <= n; ++i)
        records[i] = i;
    return records;
}

} // namespace

CountCheck checkQuestionCount(int requested, int recordCount)
{
    if (recordCount < requested)
        return CountCheck::AboveRecordCount;
    if (requested <= 0)
        return CountCheck::NotPositive;
    return CountCheck::Accepted;
}

void shuffleRecords(OneBasedArray<int> &records, Generator &generator)
{
    const int n = records.size();
    if (n < 1)
        return;
    std::uniform_int_distribution<int> partner(1, n);
    for (int j = 1; j <= n; ++j) {
        const int t = records[j];
        const int r = partner(generator);
        records[j] = records[r];
        records[r] = t;
    }
}

bool drawRandomPaper(BankStore &store, PaperState &paper, RunKind kind, int questionCount, Generator &generator,
                     const std::vector<int> *among)
{
    OneBasedArray<int> records = recordsInOrder(store.recordCount());
    if (among) {
        records = OneBasedArray<int>(int(among->size()));
        for (int i = 1; i <= records.size(); ++i)
            records[i] = (*among)[std::size_t(i - 1)];
    }
    questionCount = std::clamp(questionCount, 0, records.size());
    shuffleRecords(records, generator);
    auto answers = answersOf(store, records, questionCount);
    if (!answers)
        return false;
    setPaper(paper, kind, questionCount, std::move(records), std::move(*answers));
    return true;
}

bool drawSequentialPaper(BankStore &store, PaperState &paper)
{
    const int n = store.recordCount();
    OneBasedArray<int> records = recordsInOrder(n);
    auto answers = answersOf(store, records, n);
    if (!answers)
        return false;
    setPaper(paper, RunKind::SequentialPractice, n, std::move(records), std::move(*answers));
    return true;
}

std::optional<std::vector<int>> wrongRecords(BankStore &store)
{
    const QList<FieldValue> counts = store.readColumn(field(bankfield::wrongCount));
    // Counts that cannot be read are damage, never "no wrong questions".
    if (store.lastError() != StoreError::None)
        return std::nullopt;
    std::vector<int> wrong;
    for (int i = 0; i < counts.size(); ++i)
        if (text::isAboveZero(counts[i].toReal()))
            wrong.push_back(i + 1);
    return wrong;
}

std::optional<int> countWrongQuestions(BankStore &store)
{
    const auto wrong = wrongRecords(store);
    return wrong ? std::optional<int>(int(wrong->size())) : std::nullopt;
}

std::optional<int> drawListedPaper(BankStore &store, PaperState &paper, RunKind kind, const std::vector<int> &records)
{
    const int n = store.recordCount();
    OneBasedArray<int> paperRecords(n, 0);
    int k = 0;
    for (const int record : records)
        if (record >= 1 && record <= n && k < n)
            paperRecords[++k] = record;
    if (k == 0)
        return 0;
    auto answers = answersOf(store, paperRecords, k);
    if (!answers)
        return std::nullopt;
    setPaper(paper, kind, k, std::move(paperRecords), std::move(*answers));
    return k;
}

std::optional<int> drawWrongPaper(BankStore &store, PaperState &paper)
{
    // The paper is sized by what the bank holds now, so it always matches the records it lists.
    const auto read = wrongRecords(store);
    if (!read)
        return std::nullopt;
    return drawListedPaper(store, paper, RunKind::WrongQuestionPractice, *read);
}

bool resetWrongCounts(BankStore &store)
{
    const QString wrongField = field(bankfield::wrongCount);
    const QList<FieldValue> counts = store.readColumn(wrongField);
    if (store.lastError() != StoreError::None)
        return false;
    BankStore::Batch batch(store);
    if (!batch.isActive())
        return false;
    // A count that is 0 already would be written unchanged; leaving it alone keeps the reset of
    // a large bank quick and ends in the same bank.
    for (int i = 0; i < counts.size(); ++i) {
        if (counts[i].toInt() == 0)
            continue;
        if (!store.goToRecord(i + 1) || !store.writeField(wrongField, qint32(0)))
            return false; // the batch rolls back: every count stays as it was
    }
    return batch.commit();
}

int startQuestion(const QString &typed, int recordCount)
{
    const double value = std::trunc(text::toReal(typed));
    const int last = std::max(recordCount, 1);
    // Compared as reals first: a huge or odd value must not overflow the conversion.
    if (!(value >= 1.0))
        return 1;
    if (value >= double(last))
        return last;
    return int(value);
}

QString savedStartQuestion(const QString &runDir, const QString &user, const QString &bankPath,
                           text::PathStyle style)
{
    return banksettings::readStartQuestion(runDir, user, bankPath, style);
}

} // namespace paperdraw
