#pragma once
// A question's explanation as the windows show it: "解析：" and the text the workbook gave, read
// from the bank by one indexed lookup, so showing it costs the same in a bank of any size. When and
// where it shows is the run's rule (PaperRun::explanationLine) and the detail texts' below.
#include <QString>

class BankStore;

namespace explanation {

inline constexpr char16_t kCaption[] = u"解析：";

// The line of a record of the store's current bank: "解析：" and its explanation; empty for a
// question without one (no empty caption); the store's reason ("题库文件已损坏：…") when its note
// cannot be read.
QString lineOf(BankStore &store, int record);

// A question's detail text with the explanation line below it, after an empty line; the detail
// alone when the line is empty.
QString withLine(const QString &detail, const QString &line);

} // namespace explanation
