#pragma once
// The option letters of a question and which of them its option lines offer. The exam window
// shows a box for each offered letter, and the import's check warns of an answer letter that is
// not offered, so both must apply this one rule.
#include <QStringView>

#include <array>

namespace text {

// Seven options, lettered A to G in this order.
inline constexpr int kOptionCount = 7;
inline constexpr char16_t kOptionLetters[] = u"ABCDEFG";
using OptionFlags = std::array<bool, kOptionCount>;

// The letters a question offers, from its option lines: A and B always; C, D, E, F only while the
// letters before them were all found; G when C to F and G were found. Letters are searched
// anywhere in the text, in either case.
OptionFlags visibleOptions(QStringView optionsText);

} // namespace text
