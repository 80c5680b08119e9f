#pragma once
// Helpers for tests of the windows: a run folder with a program context.
#include "appcontext.h"
#include "corefixtures.h"
#include "scripteddialogs.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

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
