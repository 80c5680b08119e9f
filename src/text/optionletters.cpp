#include "optionletters.h"

namespace text {

OptionFlags visibleOptions(QStringView optionsText)
{
    // Which of the letters occur anywhere, in either case, found in one pass over the text.
    unsigned occurring = 0;
    for (const QChar c : optionsText) {
        const char16_t u = c.unicode() | 0x20; // ASCII letters in lower case
        if (u >= u'a' && u < u'a' + kOptionCount)
            occurring |= 1u << (u - u'a');
    }
    const auto found = [occurring](int box) { return (occurring >> box) & 1u; };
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
