#pragma once
// Helpers every test folder uses.
#include "app/appcontext.h"
#include "scripteddialogs.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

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

// A temporary run folder with a context on it and a scripted dialog seam; nothing touches the
// real program folder.
struct TestProgram {
    TestProgram();
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<AppContext> context;
    const QString &runDir() const { return context->runDir(); }
    // The full path of a bank of the given user (empty: test user), its folder created.
    QString bankPath(const QString &bank, const QString &user = QString()) const;
};

// Handles pending events, deferred deletions included.
void processEvents();

// The shared workbook corpus CTest names in TESSARY_CORPUS_DIR (../shared/corpus beside the
// project), or empty when it is not named or absent.
QString corpusDir();
// The project's source folder, which CTest names in TESSARY_SOURCE_DIR; without it the calling
// test fails.
QString sourceDir();
