#pragma once
// Everything the windows share: the program-wide values, the record store, the dialog seam, the
// window manager and the source of random seeds. Made once by the program (or by a test).
#include "appstate.h"
#include "dialogs.h"
#include "windowmanager.h"
#include "bankstore.h"
#include "paper/paperrun.h"
#include "scheduletuner.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

class AppContext
{
public:
    AppContext(const QString &runDir, Dialogs &dialogs);
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    // The folder of the executable (a test's temporary folder in tests), without trailing "/".
    const QString &runDir() const { return m_runDir; }

    // True while an exam or practice runs: its window reads and writes the current bank until it
    // closes, so that bank must be neither replaced, deleted nor swapped for another.
    bool paperRunning() const { return windows.isOpen(WindowRole::Exam); }
    // True when path is the bank a running exam or practice uses.
    bool paperUses(const QString &bankPath) const;

    AppState state;
    BankStore store;
    // The run of a paper: opened by the set-up window on the paper it draws, shown by the exam
    // window and read by the answer sheet and the result window. It keeps the last run's state
    // until the next one opens.
    PaperRun run;
    // Fits a bank's schedule to its learner's answers after a run, off the window's thread.
    ScheduleTuner tuner;
    Dialogs &dialogs;
    WindowManager windows;
    // Seeds the random draw of a paper; the clock by default, fixed in tests.
    std::function<std::uint64_t()> randomSeed;
    // The moment learning updates and today's review are judged at: the wall clock by default,
    // fixed in tests.
    std::function<QDateTime()> now;

private:
    QString m_runDir;
};

// A seed taken from the clock.
std::uint64_t clockSeed();
