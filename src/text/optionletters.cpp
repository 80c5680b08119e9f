#include "optionletters.h"

#include "textrules.h"

namespace text {

OptionFlags visibleOptions(QStringView optionsText)
{
    const auto found = [optionsText](int box) {
        return find(optionsText, QStringView(kOptionLetters).sliced(box, 1), Case::IgnoreAscii) > 0;
    };
    OptionFlags shown{};
    shown[0] = shown[1] = true;
    // C to F form a chain: each is offered only when every letter before it was found.
    constexpr int kLastChained = 5; // F
    int box = 2;
    for (; box <= kLastChained; ++box) {
        if (!found(box))
            break;
        shown[box] = true;
    }
    if (box > kLastChained)
        shown[6] = found(6);
    return shown;
}

} // namespace text
