#include "grading.h"

#include "answerrules.h"
#include "bankstore.h"
#include "fieldvalue.h"
#include "learningrecord.h"
#include "textrules.h"

#include <algorithm>

namespace grading {

namespace {
const QString &unanswered()
{
    static const QString text = QString::fromUtf16(kUnanswered);
    return text;
}

// Below this share of the bank a paper's stems are read record by record; above it one read of
// the whole column is cheaper.
constexpr int kColumnReadShare = 8;
} // namespace

bool isAnswered(const QString &userAnswer)
{
    return userAnswer != unanswered();
}

bool isRight(const QString &userAnswer, const QString &correctAnswer)
{
    return userAnswer == correctAnswer;
}

PaperGrade gradePaper(const PaperState &paper)
{
    PaperGrade grade;
    grade.questionCount = std::max(paper.questionCount, 0);
    grade.positions.reserve(std::size_t(grade.questionCount));
    for (int i = 1; i <= grade.questionCount; ++i) {
        const QString user = paper.userAnswers.value(i, unanswered());
        PositionGrade g;
        g.answered = isAnswered(user);
        g.right = isRight(user, paper.correctAnswers.value(i));
        grade.answered += g.answered ? 1 : 0;
        grade.right += g.right ? 1 : 0;
        grade.positions.push_back(g);
    }
    return grade;
}

QString markText(const PositionGrade &grade)
{
    return grade.right ? QString() : QStringLiteral("错");
}

QString rateText(int answered, int right)
{
    if (answered <= 0)
        return QStringLiteral("0");
    return text::decimalText(double(right) / double(answered) * 100.0, 6);
}

QString scoreLine(const PaperGrade &grade)
{
    return QStringLiteral("共有") + text::numberText(grade.questionCount) + QStringLiteral("题，你一共作答了") +
           text::numberText(grade.answered) + QStringLiteral("题，答对") + text::numberText(grade.right) +
           QStringLiteral("题，正确率：") + rateText(grade.answered, grade.right) + QStringLiteral("％");
}

QString detailText(const QString &stem, const QString &storedAnswer, const QString &userAnswer, const QString &options)
{
    return stem + QStringLiteral("\r\n\r\n正确答案：") + storedAnswer + QStringLiteral("    你的答案：") + userAnswer +
           QStringLiteral("\r\n\r\n") + options;
}

std::vector<int> positionsToRaise(const PaperState &paper)
{
    std::vector<int> positions;
    for (int i = 1; i <= paper.questionCount; ++i) {
        const QString user = paper.userAnswers.value(i, unanswered());
        if (isAnswered(user) && !isRight(user, paper.correctAnswers.value(i)))
            positions.push_back(i);
    }
    return positions;
}

int recordAt(const PaperState &paper, int position)
{
    return paper.questionRecords.value(position, 0);
}

QStringList paperStems(BankStore &store, const PaperState &paper)
{
    const int n = std::max(paper.questionCount, 0);
    QStringList stems;
    stems.reserve(n);
    const int count = store.recordCount();
    const QString stemField = QString::fromUtf16(bankfield::stem);
    // A record number outside the bank (a paper drawn from a bank that has since shrunk) shows
    // no stem rather than another record's.
    const auto inBank = [count](int record) { return record >= 1 && record <= count; };

    if (qint64(n) * kColumnReadShare >= count) {
        const QList<FieldValue> column = store.readColumn(stemField);
        for (int i = 1; i <= n; ++i) {
            const int record = recordAt(paper, i);
            stems.append(inBank(record) && record <= column.size() ? column[record - 1].toText() : QString());
        }
        return stems;
    }
    for (int i = 1; i <= n; ++i) {
        const int record = recordAt(paper, i);
        if (inBank(record) && store.goToRecord(record))
            stems.append(store.readField(stemField).toText());
        else
            stems.append(QString());
    }
    return stems;
}

bool raiseCurrentWrongCount(BankStore &store)
{
    const QString field = QString::fromUtf16(bankfield::wrongCount);
    // A count that cannot be read is not taken for 0 and written over.
    const FieldValue wrong = store.readField(field);
    return store.lastError() == StoreError::None
           && store.writeField(field, answerrules::raisedWrongCount(wrong.toReal()));
}

bool raiseWrongCounts(BankStore &store, const PaperState &paper, const std::vector<int> &positions)
{
    if (positions.empty())
        return true;
    BankStore::Batch batch(store);
    if (!batch.isActive())
        return false;
    const int count = store.recordCount();
    for (int position : positions) {
        const int record = recordAt(paper, position);
        // Never let a record number outside the bank land on a neighbouring record.
        if (record < 1 || record > count || !store.goToRecord(record))
            continue;
        if (!raiseCurrentWrongCount(store))
            return false; // the batch rolls back
    }
    return batch.commit();
}

scorehistory::Entry historyEntry(const PaperState &paper, const ExamClock &clock, const QDateTime &when)
{
    const PaperGrade grade = gradePaper(paper);
    scorehistory::Entry entry;
    entry.when = when;
    entry.kind = paper.kind;
    entry.questionCount = grade.questionCount;
    entry.answered = grade.answered;
    entry.right = grade.right;
    entry.rate = text::toReal(rateText(grade.answered, grade.right));
    entry.seconds = answerrules::elapsedSeconds(clock);
    entry.chapter = paper.chapter;
    return entry;
}

bool recordHandIn(BankStore &store, const PaperState &paper, const ExamClock &clock, const QDateTime &when)
{
    // To the second, as the history stores it.
    scorehistory::Entry entry = historyEntry(paper, clock, when.addMSecs(-when.time().msec()));
    entry.mastered = learningrecord::masteredForHistory(store);
    return scorehistory::append(store, entry);
}

} // namespace grading
