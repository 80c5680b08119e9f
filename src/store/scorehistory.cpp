#include "scorehistory.h"

#include "bankschema.h"
#include "notesstore.h"
#include "bankstore.h"
#include "sqlitestatement.h"

#include <sqlite3.h>

#include <limits>

namespace scorehistory {

namespace {

// Local time as text, so an entry reads back as the hour the user saw, whatever the time zone
// is later.
constexpr char kTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

using storedetail::CurrentBank;
using storedetail::Statement;

bool insert(const CurrentBank &bank, const Entry &e)
{
    const Statement statement =
        bank.prepare("INSERT INTO tessary_history(taken, kind, questions, answered, correct, rate, "
                     "seconds) VALUES(?, ?, ?, ?, ?, ?, ?)");
    if (!statement.isValid())
        return false;
    sqlite3_stmt *stmt = statement.get();
    const QByteArray when = e.when.toString(QString::fromLatin1(kTimeFormat)).toUtf8();
    sqlite3_bind_text(stmt, 1, when.constData(), int(when.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 2, int(e.kind));
    sqlite3_bind_int(stmt, 3, e.questionCount);
    sqlite3_bind_int(stmt, 4, e.answered);
    sqlite3_bind_int(stmt, 5, e.right);
    sqlite3_bind_double(stmt, 6, e.rate);
    sqlite3_bind_int(stmt, 7, e.seconds);
    if (sqlite3_step(stmt) != SQLITE_DONE)
        return false;
    const sqlite3_int64 entry = bank.lastInsertedRow();
    if (e.mastered) {
        const Statement mastery =
            bank.prepare("INSERT OR REPLACE INTO tessary_mastery(entry, mastered) VALUES(?, ?)");
        if (!mastery.isValid())
            return false;
        sqlite3_bind_int64(mastery.get(), 1, entry);
        sqlite3_bind_int(mastery.get(), 2, *e.mastered);
        if (sqlite3_step(mastery.get()) != SQLITE_DONE)
            return false;
    }
    if (e.chapter.isEmpty())
        return true;
    const Statement chapter = bank.prepare("INSERT OR REPLACE INTO tessary_entry_chapter(entry, chapter) VALUES(?, ?)");
    if (!chapter.isValid())
        return false;
    const QByteArray name = e.chapter.toUtf8();
    sqlite3_bind_int64(chapter.get(), 1, entry);
    sqlite3_bind_text(chapter.get(), 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    return sqlite3_step(chapter.get()) == SQLITE_DONE;
}

// Reads the stored time ("yyyy-MM-dd HH:mm:ss") by hand: QDateTime::fromString with a format
// costs tens of microseconds, too slow for a long history.
QDateTime parseTime(const char *text, int size)
{
    if (!text || size != 19)
        return {};
    const auto number = [text](int at, int digits) {
        int value = 0;
        for (int i = at; i < at + digits; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

} // namespace

QString chapterText(const Entry &entry)
{
    return entry.chapter.isEmpty() ? QStringLiteral("全部") : entry.chapter;
}

QString kindName(RunKind kind)
{
    switch (kind) {
    case RunKind::Exam: return QStringLiteral("考试");
    case RunKind::MockPractice: return QStringLiteral("模拟练习");
    case RunKind::SequentialPractice: return QStringLiteral("顺序练习");
    case RunKind::WrongQuestionPractice: return QStringLiteral("错题练习");
    case RunKind::StarredPractice: return QStringLiteral("收藏练习");
    case RunKind::ReviewPractice: return QStringLiteral("今日复习");
    }
    return QString();
}

bool append(BankStore &store, const Entry &entry)
{
    // The format comes first, in a step of its own: a bank is migrated when its first entry is
    // written, and stays so even if the entry then fails.
    CurrentBank bank(store);
    if (!notesstore::fits(entry.chapter))
        return store.failedRead(StoreError::TextTooLong);
    const int format = !entry.chapter.isEmpty() ? bankschema::kNotesFormat
                       : entry.mastered         ? bankschema::kLearningFormat
                                                : bankschema::kHistoryFormat;
    return bank.atomicStep(format, [&] { return insert(bank, entry); });
}

std::optional<std::vector<Entry>> entries(BankStore &store)
{
    const CurrentBank bank(store);
    if (!bank.isOpen())
        return std::nullopt;
    std::vector<Entry> all;
    if (store.currentFormat() < bankschema::kHistoryFormat)
        return all; // no entry yet: the table comes with the first
    // Entries recorded without a mastered count (by an older release) have none.
    // Entries recorded before chapters existed covered the whole bank.
    const int format = store.currentFormat();
    const Statement statement = bank.prepare(
        format >= bankschema::kNotesFormat
            ? "SELECT h.taken, h.kind, h.questions, h.answered, h.correct, h.rate, h.seconds, m.mastered, c.chapter "
              "FROM tessary_history h LEFT JOIN tessary_mastery m ON m.entry = h.id LEFT JOIN tessary_entry_chapter c "
              "ON c.entry = h.id ORDER BY h.id DESC"
        : format >= bankschema::kLearningFormat
            ? "SELECT h.taken, h.kind, h.questions, h.answered, h.correct, h.rate, h.seconds, m.mastered, NULL "
              "FROM tessary_history h LEFT JOIN tessary_mastery m ON m.entry = h.id ORDER BY h.id DESC"
            : "SELECT taken, kind, questions, answered, correct, rate, seconds, NULL, NULL "
              "FROM tessary_history ORDER BY id DESC");
    if (!statement.isValid())
        return std::nullopt;
    sqlite3_stmt *stmt = statement.get();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int column = 1; column <= 6; ++column) {
            const int type = sqlite3_column_type(stmt, column);
            if (type != SQLITE_INTEGER && !(column == 5 && type == SQLITE_FLOAT))
                return std::nullopt;
        }
        Entry e;
        e.when = parseTime(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)), sqlite3_column_bytes(stmt, 0));
        const int kind = sqlite3_column_int(stmt, 1);
        if (kind < 0 || kind > int(RunKind::ReviewPractice))
            continue; // a kind this program does not know is not shown as another
        e.kind = RunKind(kind);
        e.questionCount = sqlite3_column_int(stmt, 2);
        e.answered = sqlite3_column_int(stmt, 3);
        e.right = sqlite3_column_int(stmt, 4);
        e.rate = sqlite3_column_double(stmt, 5);
        e.seconds = sqlite3_column_int(stmt, 6);
        const int masteredType = sqlite3_column_type(stmt, 7);
        const sqlite3_int64 mastered = sqlite3_column_int64(stmt, 7);
        if (masteredType == SQLITE_INTEGER && mastered >= 0 && mastered <= std::numeric_limits<int>::max())
            e.mastered = int(mastered);
        else if (masteredType != SQLITE_NULL)
            return std::nullopt;
        const int chapterType = sqlite3_column_type(stmt, 8);
        if (chapterType == SQLITE_TEXT) {
            e.chapter = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 8)),
                                          sqlite3_column_bytes(stmt, 8));
            if (!notesstore::fits(e.chapter))
                return std::nullopt;
        } else if (chapterType != SQLITE_NULL) {
            return std::nullopt;
        }
        all.push_back(e);
    }
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return all;
}

QString damagedText() { return QStringLiteral("题库文件已损坏：成绩记录无法读取"); }

} // namespace scorehistory
