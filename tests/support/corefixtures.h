#pragma once
// Helpers for tests that need no window: bank fixtures, a temporary run folder, the corpus and
// source folders. Qt Core only.
#include "bankstore.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

// One question as the import writes it.
struct QuestionRow {
    QString stem;
    QString options;
    QString answer;
    int wrongCount = 0;
};

// Creates a bank of the program's schema at path holding these questions (IDs 1..n).
bool makeBank(const QString &path, const QList<QuestionRow> &questions);
// n questions "题目k" / "A.甲 B.乙 C.丙 D.丁" / answer cycling through A, B, C, D.
QList<QuestionRow> sampleQuestions(int n);

// The full path of a bank of the given user (empty: test user) under runDir, its folder created.
QString makeBankPath(const QString &runDir, const QString &bank, const QString &user = QString());

// A temporary run folder with a record store, for rules that take both; nothing touches the real
// program folder.
struct RunFolder {
    QTemporaryDir dir;
    BankStore store;
    QString runDir() const { return dir.path(); }
    QString bankPath(const QString &bank, const QString &user = QString()) const
    {
        return makeBankPath(runDir(), bank, user);
    }
};

// Handles pending events, deferred deletions included.
void processEvents();

// The shared workbook corpus CTest names in TESSARY_CORPUS_DIR (../shared/corpus beside the
// project), or empty when it is not named or absent.
QString corpusDir();
// The project's source folder, which CTest names in TESSARY_SOURCE_DIR; without it the calling
// test fails.
QString sourceDir();
