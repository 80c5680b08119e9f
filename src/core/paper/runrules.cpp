#include "runrules.h"

namespace runrules {

namespace {

constexpr Rules kExam{Marking::AtHandIn, LearningUpdate::AtHandIn, u"正在考试。。。。", true, false, false};
// The practice kinds differ only in what they draw and how the history names them.
constexpr Rules kPractice{Marking::OnDemand, LearningUpdate::AtMarking, u"正在模拟练习。。。。", false, false, false};
constexpr Rules kSequential{Marking::Sequential, LearningUpdate::AtMarking, u"正在顺序练习。。。。", false, true, true};

} // namespace

const Rules &of(RunKind kind)
{
    switch (kind) {
    case RunKind::Exam: return kExam;
    case RunKind::SequentialPractice: return kSequential;
    case RunKind::MockPractice:
    case RunKind::WrongQuestionPractice:
    case RunKind::StarredPractice:
    case RunKind::ReviewPractice: break;
    }
    return kPractice;
}

} // namespace runrules
