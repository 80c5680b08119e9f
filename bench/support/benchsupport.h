// What every benchmark program shares: realistic bank texts, a bank built from them, timing and
// the "name: value unit" line, and a dialog seam that answers at once.
#pragma once

#include "dialogs.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <random>
#include <vector>

namespace bench {

// One question shaped like a real bank's: a numbered stem of 30 to 120 Chinese characters with
// some punctuation, four option lines of 4 to 14 characters, one to four answer letters.
struct Question {
    QString stem, options, answer;
};

class QuestionMaker
{
public:
    explicit QuestionMaker(unsigned seed = 20240601) : m_random(seed) {}
    Question next(int number);
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }

private:
    QString phrase(int length);
    std::mt19937 m_random;
};

std::vector<Question> makeQuestions(int count, unsigned seed = 20240601);

// Creates the bank file at `path` with `count` such questions in one batch, every other one
// counted wrong once. Returns the answers in record order, or nothing when it could not.
QStringList makeBank(const QString &path, int count, unsigned seed = 20240601);

// Writes a workbook of `count` questions in the bank layout (row 1 headings, then per question
// the stem with its answer letters and the option lines below), texts in the shared string table
// as spreadsheet programs write them.
bool writeBankWorkbook(const QString &path, int count, unsigned seed = 20240601);

// The same questions in the one-row layout most bank templates use: row 1 names the columns
// (题型, 题干, 选项A to 选项D, 答案, 解析), one question per row, the single-answer questions on a
// sheet "单选题" and the others on "多选题", each with a short explanation.
bool writeOneRowWorkbook(const QString &path, int count, unsigned seed = 20240601);

// Sets the offscreen platform unless the caller chose one, and keeps the platform's "does not
// support raise()" warnings out of the figures. Call before constructing the application.
void useOffscreenPlatform();

// Lets deferred deletes and pending events through, as the event loop would between two clicks.
void settle();

double elapsedMs(const QElapsedTimer &timer);
double median(std::vector<double> values);
// The median of `runs` timings of `measured`; `prepare`, when given, runs untimed before each.
double medianMs(int runs, const std::function<void()> &prepare, const std::function<void()> &measured);

void print(const char *name, double value, const char *unit, int decimals = 1);
// Ends the benchmark with a message when a step it depends on failed: a figure measured on a
// bank that was not written would mean nothing.
void require(bool done, const char *what);

// Answers every message box at once: OK, or `yesNoAnswer` where Yes and No are offered; a file
// request gets nothing.
class AnsweringDialogs : public Dialogs
{
public:
    explicit AnsweringDialogs(msg::Answer yesNoAnswer = msg::Answer::No) : m_yesNoAnswer(yesNoAnswer) {}
    msg::Answer showMessage(QWidget *, const QString &, msg::Kind kind, const QString &) override
    {
        return kind.buttons == msg::Buttons::YesNo ? m_yesNoAnswer : msg::Answer::Ok;
    }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return QString(); }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return QString(); }

private:
    msg::Answer m_yesNoAnswer;
};

} // namespace bench
