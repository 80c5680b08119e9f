#pragma once
// Windows filled with the longest texts a user meets, for the text-fit test and the screenshots.
#include "windowmanager.h"
#include "support/testsupport.h"

class QWidget;

namespace showcase {

// A stem of 200 characters, and seven option lines of 60 characters each (more than a bank
// field keeps: the controls must show it all the same).
QString longStem();
QString sevenLongOptions();
// The longer of the two question details (the result window's), for the long question.
QString longDetail();

// A bank of 40 questions at the program's bank path (a seven-option question with a long stem,
// a four-option question whose stem wraps, and two short ones, repeated) and a handed-in exam
// paper over it of `positions` questions, every one answered, record r at positions r, r+4, ...
// The bank has eight weeks of score history and the learning record those runs left (records
// 35 to 40 never practised, some questions due at the program's fixed clock), stars on records
// 2, 6, 11 and 23, a 90-minute time limit remembered for its exams, three chapters (records 1-16,
// 17-28, 29-40; the first remembered as chosen) and explanations for three questions of four.
// The exam is the program's run, opened on that paper.
void prepare(TestProgram &program, int positions);
// Opens the run afresh on its paper, against a time limit (0: none), as a new run of that kind
// would.
void reopenRun(TestProgram &program, int timeLimitMinutes, RunKind kind = RunKind::Exam);

// Opens a window of the program as the user would see it at that point: the exam on the paper
// position given (record 1 has seven options, record 2 a wrapping stem), the result and the
// review windows with the row of that record selected, the answer sheet beside the exam (which
// stays open), the others as they open.
QWidget *open(TestProgram &program, WindowRole role, int position = 1);

} // namespace showcase
