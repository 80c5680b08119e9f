#pragma once
// The kinds of run a paper is worked through in. A run is of one kind from its draw to its
// hand-in; the score history records it by these numbers, which are therefore stored and never
// renumbered.
enum class RunKind {
    Exam = 0,
    MockPractice = 1,
    SequentialPractice = 2,
    WrongQuestionPractice = 3,
    StarredPractice = 4,
    ReviewPractice = 5,
};

// Every kind, for tables that must cover them all.
inline constexpr RunKind kEveryRunKind[] = {RunKind::Exam,
                                            RunKind::MockPractice,
                                            RunKind::SequentialPractice,
                                            RunKind::WrongQuestionPractice,
                                            RunKind::StarredPractice,
                                            RunKind::ReviewPractice};
