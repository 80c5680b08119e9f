#pragma once
// The wrong-question book taken out of the program: the questions of a bank whose wrong-answer
// count is above zero, written to a workbook in the layout the import reads, so that the file
// can be printed, shared or imported again as a bank of its own.
#include "fileops.h"

#include <QString>

#include <optional>
#include <vector>

class BankStore;

namespace wrongbook {

struct WrongQuestion {
    int record = 0; // record number in the bank
    QString stem;
    QString options;
    QString answer;
    qint32 wrongCount = 0;
    QString explanation{}; // empty when the question has none
};

// The wrong questions of the store's current bank, most often wrong first; equal counts keep
// record order. nullopt when any of them cannot be read (the store's lastErrorText says why).
std::optional<std::vector<WrongQuestion>> wrongQuestions(BankStore &store);

// The name the save dialog offers: the bank's name + "_错题.xlsx".
QString exportFileName(const QString &bankPath);

// Writes the questions to an .xlsx at path: row 1 the headings, then for each question its stem
// and answer in A and B, its wrong-answer count in C and its explanation in D (titled "解析", which
// tells the import to read it back), and its options in A of the row below.
// The file appears whole or not at all: it is written aside and only then put in place, so a
// failure leaves any earlier file at path as it was; the result says why.
fileops::WriteResult writeWorkbook(const QString &path, const std::vector<WrongQuestion> &questions);

// The messages of an export; the path shown as the platform writes it (text::nativePath), and a
// failure's cause on a line of its own when there is one.
QString exportedMessage(int count, const QString &path);
QString exportFailedMessage(const QString &path, fileops::StorageCause cause = fileops::StorageCause::None);

} // namespace wrongbook
