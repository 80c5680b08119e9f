#pragma once
// What each kind of run shows and does: the one table the run, its window and its history entry
// follow, so that a kind of run is described in one place and nowhere tested by flags.
#include "runkind.h"

#include <QString>

namespace runrules {

// How the presses of a run mark its answers.
enum class Marking {
    AtHandIn,   // an exam: nothing is marked before the paper goes in
    OnDemand,   // practice: a press on an answered question marks it, the next press moves on
    Sequential, // sequential practice: marked on demand, with the right boxes hinted in red
};

// When an answer moves its question's learning schedule.
enum class LearningUpdate {
    AtHandIn, // every answered question of the paper, as it goes in
    AtMarking // the first marking of each answered question
};

struct Rules {
    Marking marking;
    LearningUpdate learning;
    // The caption of the run's window.
    const char16_t *title;
    // The exam clock runs, against the time limit when the paper has one.
    bool clock;
    // Where the run stopped is kept for the next run of its kind on the bank.
    bool savesPosition;
    // Opens on the paper's start question (within the paper) rather than on question 1.
    bool resumes;
};

const Rules &of(RunKind kind);
inline QString title(RunKind kind) { return QString::fromUtf16(of(kind).title); }

} // namespace runrules
