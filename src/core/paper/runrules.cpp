#include "runrules.h"

namespace runrules {

namespace {

constexpr Rules kExam{Marking::AtHandIn, LearningUpdate::AtHandIn, u"正在考试。。。。", true, false, false};
// The practice kinds differ only in what they draw, their caption and how the history names
// them; wrong-question practice is captioned as the mock practice it grew from.
constexpr Rules kPractice{Marking::OnDemand, LearningUpdate::AtMarking, u"正在模拟练习。。。。", false, false, false};
constexpr Rules kStarred{Marking::OnDemand, LearningUpdate::AtMarking, u"正在收藏练习。。。。", false, false, false};
constexpr Rules kReview{Marking::OnDemand, LearningUpdate::AtMarking, u"正在今日复习。。。。", false, false, false};
constexpr Rules kSequential{Marking::Sequential, LearningUpdate::AtMarking, u"正在顺序练习。。。。", false, true, true};

} // namespace

const Rules &of(RunKind kind)
{
    switch (kind) {
    case RunKind::Exam: return kExam;
    case RunKind::SequentialPractice: return kSequential;
    case RunKind::StarredPractice: return kStarred;
    case RunKind::ReviewPractice: return kReview;
    case RunKind::MockPractice:
    case RunKind::WrongQuestionPractice: break;
    }
    return kPractice;
}

} // namespace runrules
