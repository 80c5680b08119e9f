#pragma once
// The rules of an import, apart from any window: the bank a workbook gives its name to, where
// that bank lies, how preview rows pair into questions, and the writing of those questions into
// the bank.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class BankStore;

namespace importrules {

// The workbook file name without its folder and its last extension: the text between the last
// "/" and the last "." ("D:/data/unit1.xlsx" gives "unit1", "/x/v1.2/unit.1.xls" gives "unit.1").
// Empty when there is no "." after the last "/".
QString importBankName(const QString &workbookPath);

// The bank file an import by `user` (empty: the test user) writes for a bank named bankName.
QString importTargetPath(const QString &runDir, const QString &user, const QString &bankName);

// One question as the import writes it; "错误次数" of a new record is always 0.
struct ImportedQuestion {
    qint32 id = 0;
    QString stem;
    QString options;
    QString answer;
    QString explanation{}; // empty when the workbook gives none
    QString chapter{};
};

// The text of a preview cell by 0-based row and column.
using PreviewCell = std::function<QString(int row, int column)>;

// The questions an import writes, numbered from 1 in their order: a list, or the preview's rows
// paired each time a question is asked for, so that importing a large preview needs no copy of it.
class QuestionSource
{
public:
    QuestionSource() = default;
    QuestionSource(int count, std::function<ImportedQuestion(int index)> at) : m_count(count), m_at(std::move(at)) {}
    // A list, which must outlive the source (as it does when passed straight to importQuestions).
    QuestionSource(const std::vector<ImportedQuestion> &list)
        : QuestionSource(int(list.size()), [&list](int index) { return list[std::size_t(index)]; })
    {
    }
    int size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // Question index + 1, 0 <= index < size().
    ImportedQuestion at(int index) const { return m_at(index); }

private:
    int m_count = 0;
    std::function<ImportedQuestion(int index)> m_at;
};

// Pairs the preview rows in list order: question i (from 1) takes its stem, answer, explanation
// and chapter from row 2i-2 (previewcolumn) and its options from column 0 of row 2i-1. A last row
// without a partner is dropped. The cells are read when a question is asked for.
QuestionSource previewQuestions(int rowCount, PreviewCell cell);

// A preview row that would make an unsound question, and why (one or more reasons joined by "；").
struct RowWarning {
    int row = 0; // 0-based preview row
    QString reason;
};
struct PreviewCheck {
    std::vector<RowWarning> rows; // in row order
    int questionCount = 0;        // questions with at least one warned row
};

// Checks the questions the pairing would make, row by row: the stem row is warned of when its
// answer is empty, holds anything but the letters A to G once spaces are removed, names a letter
// whose option line the options lack (by the option rule the exam window shows options with),
// repeats a letter or does not list the letters in order (a ticked answer always comes in order
// A to G, so it could never match); the options row is warned of when it is blank. The rows are imported as they are: the check only warns.
// letEventsThrough, when given, is called whenever about 30 ms have passed, as during the reading.
PreviewCheck checkPreviewRows(int rowCount, const PreviewCell &cell, const std::function<void()> &letEventsThrough = {});

// "发现" + n + "道题可能有误，已用红色标出"; empty when n is 0.
QString checkSummary(int questionCount);

// What an import did, and the messages to show in this order.
struct ImportOutcome {
    bool touchedBank = false; // false: refused before any folder or bank was touched
    QString targetPath;       // the bank written into; empty when refused
    int recordCount = 0;      // records of the target bank afterwards; 0 when it is not open
    QString replacedDamaged;  // the damage of a bank the import replaced, empty when none
    QStringList messages;
};

// The message after an import that replaced a damaged bank: the damage, and that the bank was
// made anew from the workbook.
QString damagedBankReplacedMessage(const QString &damage);

// What an import over an existing bank asks first, with 否 as the default: the bank's questions
// are replaced, and what its users have (stars, schedules, wrong-question counts) is kept only
// for the questions that come back unchanged.
QString reimportQuestion(const QString &bankName);

inline constexpr char16_t kCreateFailed[] = u"创建数据库失败！";
inline constexpr char16_t kOpenFailed[] = u"打开数据库失败！";
inline constexpr char16_t kTryAgain[] = u"\r\n请再导入一次试试！";
inline constexpr char16_t kImported[] = u"OK";

// Replaces the records of the bank named bankName of `user` with `questions`, creating the
// user's folder and the bank when missing. The records are replaced in one transaction: when
// anything fails the bank keeps its earlier records. A question that comes back with the same
// stem, options and answer keeps its schedule, its star and its wrong-answer count. Without questions nothing is created or
// touched (an empty preview would otherwise wipe a bank and its wrong-answer counts). Each
// question's explanation and chapter are the workbook's, written with the records. Afterwards
// the target bank, when it could be opened, is open and the current bank.
ImportOutcome importQuestions(BankStore &store, const QString &runDir, const QString &user, const QString &bankName,
                              const QuestionSource &questions);

} // namespace importrules
