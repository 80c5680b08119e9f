#include "onerowlayout.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QStringView>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <initializer_list>
#include <memory>

namespace onerow {

namespace {

constexpr qint64 kEventIntervalMs = 30;
constexpr int kHeaderSearchRows = 5;
// The most rows room is made for ahead: a sheet of a million empty-looking rows reserves no more.
constexpr int kMaxPreviewReserve = 200000;
constexpr QChar kOptionStop(0xFF0E); // "．", as the program's banks write "A．…"

char16_t halfWidth(char16_t u)
{
    if (u >= 0xFF01 && u <= 0xFF5E)
        return char16_t(u - 0xFEE0);
    if (u == 0x3000 || u == 0x00A0)
        return u' ';
    return u;
}

bool isSpaceLike(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == 0x3000 || u == u'\t' || u == u'\n' || u == u'\r' || u == 0x00A0;
}

QStringView trimmed(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isSpaceLike(s[begin]))
        ++begin;
    while (end > begin && isSpaceLike(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

// Blank as a one-row cell: spaces of any width, tabs and line breaks only.
bool isBlank(QStringView s)
{
    for (QChar c : s)
        if (!isSpaceLike(c))
            return false;
    return true;
}

// A text compared as a name or an answer word: half-width, without spaces, ASCII letters in lower
// case.
QString folded(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        char16_t u = halfWidth(c.unicode());
        if (isSpaceLike(QChar(u)))
            continue;
        if (u >= u'A' && u <= u'Z')
            u = char16_t(u + 32);
        out.append(QChar(u));
    }
    return out;
}

bool oneOf(const QString &s, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *w : words)
        if (s == QStringView(w))
            return true;
    return false;
}

int indexOf(const QString &s, std::initializer_list<const char16_t *> words)
{
    int i = 0;
    for (const char16_t *w : words) {
        if (s == QStringView(w))
            return i;
        ++i;
    }
    return -1;
}

// A header cell as it is compared: folded, without a leading or trailing "*" (the required-field
// mark), a trailing remark in brackets ("（必填）", "[单选]", "【选填】") or one after a colon.
QString normalizedName(QStringView raw)
{
    QString s = folded(raw);
    for (QChar &c : s) {
        if (c == QChar(0x3010) || c == QChar(0x3014)) // 【 〔
            c = u'[';
        else if (c == QChar(0x3011) || c == QChar(0x3015)) // 】 〕
            c = u']';
    }
    qsizetype start = 0;
    while (start < s.size() && s[start] == u'*')
        ++start;
    s.remove(0, start);
    for (;;) {
        while (s.endsWith(u'*'))
            s.chop(1);
        QChar open;
        if (s.endsWith(u')'))
            open = u'(';
        else if (s.endsWith(u']'))
            open = u'[';
        else
            break;
        const qsizetype at = s.lastIndexOf(open);
        if (at <= 0) // a name that is nothing but a remark stays
            break;
        s.truncate(at);
    }
    const qsizetype colon = s.indexOf(u':');
    if (colon > 0)
        s.truncate(colon);
    return s;
}

bool isStemName(const QString &n)
{
    return oneOf(n, {u"题干", u"题目", u"试题", u"问题", u"题目内容", u"试题内容", u"题目名称", u"问题描述",
                     u"试题题目", u"题目描述", u"题面", u"试题题干", u"题干内容", u"问题内容", u"试题名称",
                     u"题目题干", u"考题", u"question", u"stem"});
}

// The rank of an answer column: lower wins.
int answerRank(const QString &n)
{
    return indexOf(n, {u"正确答案", u"标准答案", u"参考答案", u"答案", u"正确选项", u"答案选项", u"试题答案",
                       u"题目答案", u"answer"});
}

bool isOptionsCellName(const QString &n)
{
    return oneOf(n, {u"选项", u"选项内容", u"备选答案", u"备选项", u"所有选项", u"选项列表", u"options"});
}

bool isTypeName(const QString &n)
{
    return oneOf(n, {u"题型", u"题目类型", u"试题类型", u"类型", u"题型名称", u"试题题型", u"题目题型", u"题类",
                     u"type", u"questiontype"});
}

bool isExplanationName(const QString &n)
{
    return oneOf(n, {u"解析", u"答案解析", u"试题解析", u"题目解析", u"解答", u"答案说明", u"解题思路", u"试题分析",
                     u"题目分析", u"解释", u"答案解释", u"解析说明", u"explanation", u"analysis"});
}

bool isChapterName(const QString &n)
{
    return oneOf(n, {u"章节", u"分类", u"科目", u"知识点", u"所属章节", u"题目分类", u"章", u"章节名称", u"所属分类",
                     u"试题分类", u"题库分类", u"所属知识点", u"知识点分类", u"类别", u"课程", u"考点",
                     u"category", u"chapter"});
}

// 0 to 6 for a name of an option column (选项A, A, A选项, A项, 选择A, optiona, 选项1), else -1.
int optionColumnLetter(const QString &n)
{
    const auto letter = [](QChar c) { return c >= u'a' && c <= u'g' ? int(c.unicode() - u'a') : -1; };
    const auto letterOrDigit = [&letter](QChar c) {
        return c >= u'1' && c <= u'7' ? int(c.unicode() - u'1') : letter(c);
    };
    const qsizetype size = n.size();
    if (size == 1)
        return letter(n[0]);
    if (size == 2 && n[1] == u'项')
        return letter(n[0]);
    if (size == 3 && (n.startsWith(u"选项")))
        return letterOrDigit(n[2]);
    if (size == 3 && n.startsWith(u"选择"))
        return letter(n[2]);
    if (size == 3 && n.endsWith(u"选项"))
        return letter(n[0]);
    if (size == 7 && n.startsWith(u"option"))
        return letterOrDigit(n[6]);
    return -1;
}

// What a type text says; text already folded.
TypeHint typeHintOfWords(QStringView t)
{
    const auto has = [t](const char16_t *w) { return t.contains(QStringView(w)); };
    if (has(u"判断") || has(u"是非") || has(u"对错"))
        return TypeHint::TrueFalse;
    if (has(u"多选") || has(u"多项") || has(u"不定项"))
        return TypeHint::Multiple;
    if (has(u"单选") || has(u"单项") || has(u"选择"))
        return TypeHint::Single;
    if (has(u"填空") || has(u"简答") || has(u"问答") || has(u"论述") || has(u"计算") || has(u"名词解释"))
        return TypeHint::NotChoice;
    return TypeHint::None;
}

// The digits a type header names: "题型（1单选 2多选 3判断）", "类型:1=单选,2=多选".
void readTypeDigits(QStringView header, ColumnMap &map)
{
    const QString h = folded(header);
    for (qsizetype i = 0; i < h.size(); ++i) {
        const auto digit = [&h](qsizetype at) { return at >= 0 && at < h.size() && h[at] >= u'0' && h[at] <= u'9'; };
        if (!digit(i) || digit(i - 1) || digit(i + 1)) // "10分" names no type
            continue;
        qsizetype end = i + 1;
        while (end < h.size() && !(h[end] >= u'0' && h[end] <= u'9'))
            ++end;
        const TypeHint hint = typeHintOfWords(QStringView(h).sliced(i + 1, end - i - 1));
        if (hint != TypeHint::None) {
            map.typeDigits[std::size_t(h[i].unicode() - u'0')] = hint;
            map.typeDigitsNamed = true;
        }
    }
}

// An option marker at a position of a text: "A." "A、" "A．" "A:" "A：" "A)" or "(A)" "（A）",
// full-width letters too.
struct Marker {
    int letter = 0; // 0 for A
    bool lower = false;
    bool boundary = false; // not right after a letter or a digit of the text
    qsizetype start = 0;
    qsizetype content = 0; // where the option's text begins
};

int markerLetter(QChar c, bool &lower)
{
    const char16_t u = halfWidth(c.unicode());
    if (u >= u'A' && u <= u'G') {
        lower = false;
        return u - u'A';
    }
    if (u >= u'a' && u <= u'g') {
        lower = true;
        return u - u'a';
    }
    return -1;
}

bool isMarkerStop(QChar c)
{
    const char16_t u = halfWidth(c.unicode());
    return u == u'.' || u == u':' || u == u')' || u == 0x3001; // 、
}

bool isAsciiAlnum(QChar c)
{
    const char16_t u = halfWidth(c.unicode());
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
}

bool markerAt(QStringView s, qsizetype i, Marker &m)
{
    const qsizetype size = s.size();
    const char16_t first = halfWidth(s[i].unicode());
    bool lower = false;
    int letter = -1;
    qsizetype content = 0;
    if (first == u'(') {
        if (i + 2 >= size || halfWidth(s[i + 2].unicode()) != u')')
            return false;
        letter = markerLetter(s[i + 1], lower);
        content = i + 3;
    } else {
        // "DNA." or "2A、" is text, not a marker.
        if (i + 1 >= size || (i > 0 && isAsciiAlnum(s[i - 1])) || !isMarkerStop(s[i + 1]))
            return false;
        letter = markerLetter(s[i], lower);
        content = i + 2;
    }
    if (letter < 0)
        return false;
    m.letter = letter;
    m.lower = lower;
    m.boundary = i == 0 || !s[i - 1].isLetterOrNumber();
    m.start = i;
    m.content = content;
    return true;
}

bool mayStartMarker(char16_t u)
{
    return (u >= u'A' && u <= u'G') || (u >= u'a' && u <= u'g') || u == u'(' || u == 0xFF08 ||
           (u >= 0xFF21 && u <= 0xFF27) || (u >= 0xFF41 && u <= 0xFF47);
}

// A run of option markers: A, then B, then on, each with text before the next.
struct OptionRun {
    int count = 0;
    std::array<Marker, kOptionColumns> markers{};
    qsizetype start() const { return markers[0].start; }
};

// The run of options in a text: the longest; among equals one whose "A" stands apart from the
// text before it, then the last (a letter the question mentions comes before its options).
OptionRun findOptionRun(QStringView s)
{
    constexpr int kMaxMarkers = 64; // past that the text is no question with options
    std::array<Marker, kMaxMarkers> found;
    int n = 0;
    bool anyA = false;
    for (qsizetype i = 0; i < s.size() && n < kMaxMarkers; ++i) {
        if (!mayStartMarker(s[i].unicode()) || !markerAt(s, i, found[std::size_t(n)]))
            continue;
        anyA = anyA || found[std::size_t(n)].letter == 0;
        i = found[std::size_t(n)].content - 1;
        ++n;
    }
    OptionRun best;
    if (!anyA)
        return best;
    for (int a = 0; a < n; ++a) {
        const Marker &first = found[std::size_t(a)];
        if (first.letter != 0)
            continue;
        OptionRun run;
        run.markers[0] = first;
        run.count = 1;
        for (int j = a + 1; j < n && run.count < kOptionColumns; ++j) {
            const Marker &next = found[std::size_t(j)];
            if (next.letter != run.count || next.lower != first.lower)
                continue;
            const Marker &previous = run.markers[std::size_t(run.count - 1)];
            // "A、B、C三项" names letters; options have text between their markers.
            if (isBlank(s.sliced(previous.content, next.start - previous.content)))
                break;
            run.markers[std::size_t(run.count++)] = next;
        }
        if (run.count < 2)
            continue;
        const bool better = run.count > best.count ||
                            (run.count == best.count && (first.boundary || !best.markers[0].boundary));
        if (better)
            best = run;
    }
    return best;
}

// The options of one row, by letter; or a cell kept as it stands when it names no letters.
struct Options {
    std::array<QString, kOptionColumns> text;
    quint8 present = 0;
    QString kept;
    bool empty() const { return present == 0 && kept.isEmpty(); }
    void set(int letter, QStringView t)
    {
        text[std::size_t(letter)] = t.toString();
        present = quint8(present | (1u << letter));
    }
    // The same from a cell's text, shared rather than copied when the part is the whole.
    void set(int letter, const QString &cell, QStringView part)
    {
        if (part.size() == cell.size())
            text[std::size_t(letter)] = cell;
        else
            text[std::size_t(letter)] = part.toString();
        present = quint8(present | (1u << letter));
    }
    QString joined() const
    {
        if (!kept.isEmpty())
            return kept;
        QString out;
        qsizetype size = 0;
        for (const QString &t : text)
            size += t.size() + 3;
        out.reserve(size);
        for (int letter = 0; letter < kOptionColumns; ++letter) {
            if (!(present & (1u << letter)))
                continue;
            if (!out.isEmpty())
                out.append(u'\n');
            out.append(QChar(u'A' + letter));
            out.append(kOptionStop);
            out.append(text[std::size_t(letter)]);
        }
        return out;
    }
};

void takeRun(QStringView s, const OptionRun &run, Options &options)
{
    for (int k = 0; k < run.count; ++k) {
        const qsizetype from = run.markers[std::size_t(k)].content;
        const qsizetype to = k + 1 < run.count ? run.markers[std::size_t(k + 1)].start : s.size();
        options.set(k, trimmed(s.sliced(from, to - from)));
    }
}

// An option column's cell, without the letter it may repeat ("A.admin" in column 选项A).
QStringView optionCellText(QStringView cell, int letter)
{
    const QStringView t = trimmed(cell);
    Marker m;
    if (!t.isEmpty() && mayStartMarker(t[0].unicode()) && markerAt(t, 0, m) && m.letter == letter &&
        !isBlank(t.sliced(m.content)))
        return trimmed(t.sliced(m.content));
    return t;
}

// One cell holding every option: "A.admin B.root", "A:…⏎B:…"; lines without letters are lettered
// in order; anything else is kept as it stands.
void readOptionsCell(QStringView cell, Options &options)
{
    const QStringView t = trimmed(cell);
    const OptionRun run = findOptionRun(t);
    if (run.count >= 2 && run.start() == 0) {
        takeRun(t, run, options);
        return;
    }
    std::array<QStringView, kOptionColumns> lines;
    int count = 0;
    bool fits = true;
    for (QStringView line : t.tokenize(u'\n')) {
        line = trimmed(line);
        if (line.isEmpty())
            continue;
        if (count == kOptionColumns) {
            fits = false;
            break;
        }
        lines[std::size_t(count++)] = line;
    }
    if (fits && count >= 2) {
        for (int k = 0; k < count; ++k)
            options.set(k, lines[std::size_t(k)]);
        return;
    }
    options.kept = t.toString();
}

constexpr const char16_t *kTrueWords[] = {u"对", u"正确", u"√", u"✓", u"✔", u"t", u"true", u"是", u"y", u"yes",
                                          u"对的", u"正确的"};
constexpr const char16_t *kFalseWords[] = {u"错", u"错误", u"×", u"✗", u"✘", u"✕", u"x", u"f", u"false", u"否",
                                           u"n", u"no", u"错的", u"不对", u"不正确"};

// The letter of the option a true/false answer names (its text is the matching word), or -1.
int trueFalseOption(const Options &options, int value)
{
    for (int letter = 0; letter < kOptionColumns; ++letter)
        if ((options.present & (1u << letter)) && trueFalseValue(options.text[std::size_t(letter)]) == value)
            return letter;
    return -1;
}

// The letter of the option whose text the answer repeats, with or without its "B、", or -1.
int optionByText(const Options &options, QStringView answer)
{
    const QStringView t = trimmed(answer);
    if (t.isEmpty())
        return -1;
    const QString whole = folded(t);
    QString rest;
    int restLetter = -1;
    Marker m;
    if (mayStartMarker(t[0].unicode()) && markerAt(t, 0, m)) {
        rest = folded(t.sliced(m.content));
        restLetter = m.letter;
    }
    for (int letter = 0; letter < kOptionColumns; ++letter) {
        if (!(options.present & (1u << letter)))
            continue;
        const QString option = folded(options.text[std::size_t(letter)]);
        if (option.isEmpty())
            continue;
        if (option == whole || (letter == restLetter && option == rest))
            return letter;
    }
    return -1;
}

// The answer of these letters ("A", "AB", ...), in order. A bank repeats a few answers a hundred
// thousand times: each is made once and shared, rather than made again for every question.
QString lettersText(unsigned mask)
{
    constexpr unsigned kMasks = 1u << kOptionColumns;
    static const std::array<QString, kMasks> texts = [] {
        std::array<QString, kMasks> table;
        for (unsigned m = 1; m < kMasks; ++m)
            for (int letter = 0; letter < kOptionColumns; ++letter)
                if (m & (1u << letter))
                    table[m].append(QChar(u'A' + letter));
        return table;
    }();
    return texts[mask & (kMasks - 1)];
}

QString letterText(int letter)
{
    return lettersText(1u << letter);
}

struct RowDetail {
    explicit RowDetail(const ColumnMap &map)
    {
        // A question keeps its stem, explanation and chapter as read; the other cells are only
        // looked at, and the texts made of them are new ones.
        const int keptColumns[] = {map.stem, map.explanation, map.chapter};
        for (int column : keptColumns)
            mapped.push_back(column);
        for (int column : {map.answer, map.type, map.optionsCell})
            mapped.push_back(column);
        mapped.insert(mapped.end(), map.options.begin(), map.options.end());
        mapped.erase(std::remove_if(mapped.begin(), mapped.end(), [](int column) { return column <= 0; }),
                     mapped.end());
        std::sort(mapped.begin(), mapped.end());
        mapped.erase(std::unique(mapped.begin(), mapped.end()), mapped.end());
        const std::size_t columns = mapped.empty() ? 0 : std::size_t(mapped.back()) + 1;
        texts.resize(columns);
        kept.assign(columns, false);
        for (int column : keptColumns)
            if (column > 0)
                kept[std::size_t(column)] = true;
    }
    // Every mapped column of a row, read left to right: a workbook finds a row's next cell at
    // once that way, where asking in the map's order would search its sheet for most of them. A
    // cell only looked at is read into the room the same column's cell took in the row before.
    void fetch(const SheetSource &source, int sheet, int row)
    {
        for (int column : mapped) {
            if (kept[std::size_t(column)])
                texts[std::size_t(column)] = source.text(sheet, row, column);
            else
                source.textInto(sheet, row, column, texts[std::size_t(column)]);
        }
    }
    std::vector<int> mapped; // ascending
    std::vector<QString> texts; // by column, of the row fetched last
    std::vector<bool> kept;     // by column: its text may be kept by the question

    qint64 textBytes = 0;
    bool optionsFromStem = false;
    // The last type cell read and what it said, kept from row to row.
    QString lastType;
    TypeHint lastHint = TypeHint::None;
};

RowKind readRowDetailed(const SheetSource &source, const SheetLayout &layout, int row, Question &question,
                        RowDetail &detail)
{
    const ColumnMap &map = layout.columns;
    detail.fetch(source, layout.sheet, row);
    const auto cell = [&](int column) {
        if (column <= 0)
            return QString();
        const QString &t = detail.texts[std::size_t(column)];
        detail.textBytes += qint64(t.size()) * qint64(sizeof(QChar));
        return t;
    };
    question = Question();
    QString stem = cell(map.stem);
    const QString answer = cell(map.answer);

    Options options;
    bool anyCell = false;
    for (int letter = 0; letter < kOptionColumns; ++letter) {
        const QString t = cell(map.options[std::size_t(letter)]);
        if (isBlank(t))
            continue;
        anyCell = true;
        options.set(letter, t, optionCellText(t, letter));
    }
    if (map.optionsCell > 0) {
        const QString t = cell(map.optionsCell);
        if (!isBlank(t)) {
            anyCell = true;
            if (options.empty())
                readOptionsCell(t, options);
        }
    }
    if (!anyCell && isBlank(stem) && isBlank(answer))
        return RowKind::Blank;

    TypeHint hint = TypeHint::None;
    if (map.type > 0) {
        // A sheet repeats a few type words: each is read once.
        const QString type = cell(map.type);
        if (type != detail.lastType) {
            detail.lastType = type;
            detail.lastHint = typeHint(type, map);
        }
        hint = detail.lastHint;
    }
    if (hint == TypeHint::NotChoice)
        return RowKind::NotChoice;
    question.explanation = cell(map.explanation);
    // A chapter is a name the set-up window lists and jilu.ini remembers: one line, single-spaced.
    question.chapter = cell(map.chapter).simplified();

    if (options.empty()) {
        const OptionRun run = findOptionRun(stem);
        if (run.count >= 2 && !isBlank(QStringView(stem).first(run.start()))) {
            takeRun(stem, run, options);
            QStringView before = QStringView(stem).first(run.start());
            while (!before.isEmpty() && isSpaceLike(before.back()))
                before.chop(1);
            stem = before.toString();
            detail.optionsFromStem = true;
        }
    }
    question.stem = stem;

    const QString letters = answerLetters(answer);
    if (options.empty()) {
        const int truth = trueFalseValue(answer);
        // A true/false question: the options its bank would have had.
        const bool trueFalse = truth >= 0 || (hint == TypeHint::TrueFalse && (letters == u"A" || letters == u"B"));
        if (trueFalse) {
            question.options = QStringLiteral("A．正确\nB．错误");
            question.answer = truth >= 0 ? letterText(truth == 1 ? 0 : 1) : letters;
            return RowKind::Question;
        }
        if (letters.isEmpty())
            return RowKind::NotChoice;
        question.answer = letters; // without options: the check marks the row
        return RowKind::Question;
    }
    question.options = options.joined();
    bool offered = !letters.isEmpty();
    if (options.kept.isEmpty())
        for (QChar c : letters)
            offered = offered && (options.present & (1u << (c.unicode() - u'A')));
    int letter = -1;
    int truth = -1;
    if (offered)
        question.answer = letters;
    else if ((truth = trueFalseValue(answer)) >= 0 && (letter = trueFalseOption(options, truth)) >= 0)
        question.answer = letterText(letter);
    else if ((letter = optionByText(options, answer)) >= 0)
        question.answer = letterText(letter);
    else if (!letters.isEmpty())
        question.answer = letters;
    else
        question.answer = trimmed(answer).toString(); // the check says why it cannot be answered
    return RowKind::Question;
}

bool hasOptionShape(const ColumnMap &map)
{
    return map.optionColumnCount() >= 2 || map.optionsCell > 0;
}

// Whether the rows under a header of a stem and an answer column (and no option columns) are in
// the one-row shape: every row has its answer, and each either carries its options in the stem,
// answers with a true/false word or is no choice question at all (an answer of no letters), with
// at least one of the first two. The fixed layout's options rows have no answer.
bool rowsShowOneRow(const SheetSource &source, int sheet, const ColumnMap &map)
{
    const int last = source.lastRow(sheet);
    int shown = 0;
    for (int row = map.headerRow + 1; row <= last; ++row) {
        const QString stem = source.text(sheet, row, map.stem);
        const QString answer = source.text(sheet, row, map.answer);
        if (isBlank(stem) && isBlank(answer))
            continue;
        if (isBlank(answer))
            return false;
        if (map.type > 0 && typeHint(source.text(sheet, row, map.type), map) == TypeHint::NotChoice)
            continue;
        if (trueFalseValue(answer) < 0) {
            // An answer of no letters ("365") is a row that is no choice question, read as such.
            if (answerLetters(answer).isEmpty())
                continue;
            const OptionRun run = findOptionRun(stem);
            if (run.count < 2 || isBlank(QStringView(stem).first(run.start())))
                return false;
        }
        ++shown;
    }
    return shown > 0;
}

} // namespace

int ColumnMap::optionColumnCount() const
{
    return int(std::count_if(options.begin(), options.end(), [](int column) { return column > 0; }));
}

ColumnMap matchHeader(const QStringList &cells)
{
    ColumnMap map;
    int bestAnswer = -1;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QString name = normalizedName(cells[i]);
        if (name.isEmpty())
            continue;
        const int column = int(i + 1);
        if (isStemName(name)) {
            if (map.stem == 0)
                map.stem = column;
        } else if (const int rank = answerRank(name); rank >= 0) {
            if (bestAnswer < 0 || rank < bestAnswer) {
                bestAnswer = rank;
                map.answer = column;
            }
        } else if (const int letter = optionColumnLetter(name); letter >= 0) {
            if (map.options[std::size_t(letter)] == 0)
                map.options[std::size_t(letter)] = column;
        } else if (isOptionsCellName(name)) {
            if (map.optionsCell == 0)
                map.optionsCell = column;
        } else if (isTypeName(name)) {
            if (map.type == 0) {
                map.type = column;
                readTypeDigits(cells[i], map);
            }
        } else if (isExplanationName(name)) {
            if (map.explanation == 0)
                map.explanation = column;
        } else if (isChapterName(name)) {
            if (map.chapter == 0)
                map.chapter = column;
        }
    }
    return map;
}

TypeHint typeHint(const QString &cell, const ColumnMap &columns)
{
    const QString t = folded(cell);
    if (t.isEmpty())
        return TypeHint::None;
    if (columns.typeDigitsNamed && t.size() == 1 && t[0] >= u'0' && t[0] <= u'9')
        return columns.typeDigits[std::size_t(t[0].unicode() - u'0')];
    return typeHintOfWords(t);
}

LayoutChoice chooseLayout(const SheetSource &source)
{
    LayoutChoice choice;
    const int count = source.sheetCount();
    for (int sheet = 0; sheet < count; ++sheet) {
        const int lastRow = source.lastRow(sheet);
        const int lastColumn = std::min(source.lastColumn(sheet), kMaxReadColumn);
        if (lastRow <= 0 || lastColumn <= 0)
            continue; // an empty sheet is no sheet left unread
        bool found = false;
        for (int row = 1; row <= std::min(lastRow, kHeaderSearchRows) && !found; ++row) {
            QStringList cells;
            cells.reserve(lastColumn);
            for (int column = 1; column <= lastColumn; ++column)
                cells.append(source.text(sheet, row, column));
            ColumnMap map = matchHeader(cells);
            if (!map.namesStemAndAnswer())
                continue;
            map.headerRow = row;
            if (hasOptionShape(map) || rowsShowOneRow(source, sheet, map)) {
                choice.sheets.push_back({sheet, source.sheetName(sheet), map});
                found = true;
            }
        }
        if (!found)
            choice.skippedSheets.append(source.sheetName(sheet));
    }
    choice.oneRow = !choice.sheets.empty();
    if (!choice.oneRow)
        choice.skippedSheets.clear();
    return choice;
}

QString answerLetters(const QString &answer)
{
    unsigned mask = 0;
    for (QChar c : answer) {
        char16_t u = halfWidth(c.unicode());
        if (u >= u'a' && u <= u'g')
            u = char16_t(u - 32);
        if (u >= u'A' && u <= u'G') {
            mask |= 1u << (u - u'A');
            continue;
        }
        switch (u) {
        case u' ':
        case u'\t':
        case u'\n':
        case u'\r':
        case u',':
        case u';':
        case u'/':
        case u'|':
        case u'.':
        case 0x3001: // 、
            continue;
        default:
            return QString();
        }
    }
    return lettersText(mask);
}

int trueFalseValue(const QString &answer)
{
    QStringView t = trimmed(answer);
    if (t.isEmpty() || t.size() > 8)
        return -1;
    QString word = folded(t);
    while (!word.isEmpty() && (word.back() == u'.' || word.back() == QChar(0x3002) || word.back() == u'!'))
        word.chop(1);
    for (const char16_t *w : kTrueWords)
        if (word == QStringView(w))
            return 1;
    for (const char16_t *w : kFalseWords)
        if (word == QStringView(w))
            return 0;
    return -1;
}

RowKind readRow(const SheetSource &source, const SheetLayout &layout, int row, Question &question)
{
    RowDetail detail(layout.columns);
    return readRowDetailed(source, layout, row, question, detail);
}

namespace {

// What the reading's own thread found besides the questions it handed over.
struct RowsRead {
    int rowsRead = 0;
    int notChoiceCount = 0;
    bool tooLarge = false;
    bool optionsFromStem = false;
};

// Questions read on a thread of their own and handed over in order, a batch at a time: the thread
// that asked for the reading puts them into the preview, a list only it may touch, while the next
// ones are read. At most a few batches wait, so the questions in between take little memory.
class QuestionHandover
{
public:
    static constexpr std::size_t kBatchQuestions = 256;

    // Waits for room; false once the taker has left.
    bool put(std::vector<Question> &&batch)
    {
        QMutexLocker lock(&m_mutex);
        while (m_batches.size() >= kMostBatchesWaiting && !m_left)
            m_changed.wait(&m_mutex);
        if (m_left)
            return false;
        m_batches.push_back(std::move(batch));
        m_changed.wakeAll();
        return true;
    }
    void finish()
    {
        const QMutexLocker lock(&m_mutex);
        m_finished = true;
        m_changed.wakeAll();
    }
    // The taker stops taking: the reader's next put() returns false.
    void leave()
    {
        const QMutexLocker lock(&m_mutex);
        m_left = true;
        m_changed.wakeAll();
    }

    enum class Took { Batch, NothingYet, End };
    // The next batch, waiting for it at most waitMs.
    Took take(std::vector<Question> &batch, int waitMs)
    {
        QMutexLocker lock(&m_mutex);
        if (m_batches.empty() && !m_finished)
            m_changed.wait(&m_mutex, QDeadlineTimer(waitMs));
        if (m_batches.empty())
            return m_finished ? Took::End : Took::NothingYet;
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.wakeAll();
        return Took::Batch;
    }

    // Sheet rows read so far, for the reading line.
    std::atomic<int> rowsRead{0};

private:
    static constexpr std::size_t kMostBatchesWaiting = 16;
    QMutex m_mutex;
    QWaitCondition m_changed;
    std::deque<std::vector<Question>> m_batches;
    bool m_finished = false;
    bool m_left = false;
};

// The reading's own thread: every sheet of the choice, row by row, until the text bound.
RowsRead readQuestions(SheetSource &source, const LayoutChoice &choice, qint64 maxTextBytes,
                       QuestionHandover &handover)
{
    RowsRead read;
    qint64 textBytes = 0;
    std::vector<Question> batch;
    batch.reserve(QuestionHandover::kBatchQuestions);
    Question question;
    for (const SheetLayout &layout : choice.sheets) {
        const int last = source.lastRow(layout.sheet);
        RowDetail detail(layout.columns); // its type memo lasts the sheet
        for (int row = layout.columns.headerRow + 1; row <= last && !read.tooLarge; ++row) {
            detail.textBytes = 0;
            detail.optionsFromStem = false;
            const RowKind kind = readRowDetailed(source, layout, row, question, detail);
            handover.rowsRead.store(++read.rowsRead, std::memory_order_relaxed);
            textBytes += detail.textBytes;
            if (textBytes > maxTextBytes) {
                read.tooLarge = true;
                break;
            }
            if (kind == RowKind::NotChoice)
                ++read.notChoiceCount;
            if (kind != RowKind::Question)
                continue;
            read.optionsFromStem = read.optionsFromStem || detail.optionsFromStem;
            batch.push_back(std::move(question));
            if (batch.size() == QuestionHandover::kBatchQuestions) {
                if (!handover.put(std::move(batch)))
                    return read;
                batch = {};
                batch.reserve(QuestionHandover::kBatchQuestions);
            }
        }
        if (read.tooLarge)
            break;
        source.sheetRead(layout.sheet);
    }
    if (!batch.empty())
        handover.put(std::move(batch));
    return read;
}

} // namespace

Reading readPreviewRows(SheetSource &source, const LayoutChoice &choice, PreviewTarget &target,
                        const std::function<void(int rowsRead)> &letEventsThrough, qint64 maxTextBytes)
{
    Reading reading;
    reading.skippedSheets = choice.skippedSheets;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    if (letEventsThrough)
        letEventsThrough(0);

    // Two preview rows a question; rows that are no question are few.
    qint64 dataRows = 0;
    for (const SheetLayout &layout : choice.sheets)
        dataRows += std::max(0, source.lastRow(layout.sheet) - layout.columns.headerRow);
    target.reserveRows(int(std::min<qint64>(2 * dataRows, 2 * qint64(kMaxPreviewReserve))));

    // From here until the thread is done, only the thread asks the source for cells.
    QuestionHandover handover;
    RowsRead read;
    const std::unique_ptr<QThread> reader(QThread::create([&] {
        read = readQuestions(source, choice, maxTextBytes, handover);
        handover.finish();
    }));
    reader->start();
    const auto waitForReader = qScopeGuard([&] {
        handover.leave();
        reader->wait();
    });

    std::vector<Question> batch;
    for (;;) {
        const int waitMs = int(std::max<qint64>(1, kEventIntervalMs - sinceEvents.elapsed()));
        const QuestionHandover::Took took = handover.take(batch, letEventsThrough ? waitMs : 1000);
        if (took == QuestionHandover::Took::End)
            break;
        // The reading thread is done with the batch's texts: they move into the list.
        for (Question &question : batch) {
            const int stemRow = target.insertRow();
            target.setCellText(stemRow, previewcolumn::text, std::move(question.stem));
            target.setCellText(stemRow, previewcolumn::answer, std::move(question.answer));
            if (!question.explanation.isEmpty())
                target.setCellText(stemRow, previewcolumn::explanation, std::move(question.explanation));
            if (!question.chapter.isEmpty())
                target.setCellText(stemRow, previewcolumn::chapter, std::move(question.chapter));
            const int optionsRow = target.insertRow();
            target.setCellText(optionsRow, previewcolumn::text, std::move(question.options));
            ++reading.questionCount;
        }
        batch.clear();
        if (letEventsThrough && sinceEvents.elapsed() >= kEventIntervalMs) {
            letEventsThrough(handover.rowsRead.load(std::memory_order_relaxed));
            sinceEvents.restart();
        }
    }
    reader->wait();

    reading.rowsRead = read.rowsRead;
    reading.notChoiceCount = read.notChoiceCount;
    reading.tooLarge = read.tooLarge;
    const bool optionsFromStem = read.optionsFromStem;

    // What was mapped, over every sheet read.
    int firstLetter = kOptionColumns;
    int lastLetter = -1;
    bool optionsCell = false, type = false, explanation = false, chapter = false;
    for (const SheetLayout &layout : choice.sheets) {
        const ColumnMap &map = layout.columns;
        for (int letter = 0; letter < kOptionColumns; ++letter) {
            if (map.options[std::size_t(letter)] > 0) {
                firstLetter = std::min(firstLetter, letter);
                lastLetter = std::max(lastLetter, letter);
            }
        }
        optionsCell = optionsCell || map.optionsCell > 0;
        type = type || map.type > 0;
        explanation = explanation || map.explanation > 0;
        chapter = chapter || map.chapter > 0;
    }
    QStringList fields{QStringLiteral("题干")};
    if (lastLetter >= 0) {
        QString range = QStringLiteral("选项") + QChar(u'A' + firstLetter);
        if (lastLetter > firstLetter) {
            range += QChar(0x2013);
            range += QChar(u'A' + lastLetter);
        }
        fields.append(range);
    }
    if (optionsCell)
        fields.append(QStringLiteral("选项"));
    if (optionsFromStem)
        fields.append(QStringLiteral("题干内选项"));
    fields.append(QStringLiteral("答案"));
    if (type)
        fields.append(QStringLiteral("题型"));
    if (explanation)
        fields.append(QStringLiteral("解析"));
    if (chapter)
        fields.append(QStringLiteral("章节"));
    reading.mappingLine = QStringLiteral("按表头读取：") + QString::number(choice.sheets.size()) +
                          QStringLiteral("个工作表，") + fields.join(QStringLiteral("、"));
    return reading;
}

QString countMessage(const Reading &reading)
{
    QString message = QStringLiteral("Excel 打开成功！含") + QString::number(reading.questionCount) + QStringLiteral("道题");
    if (reading.notChoiceCount > 0)
        message += QStringLiteral("（另有") + QString::number(reading.notChoiceCount) +
                   QStringLiteral("道不是选择题，未导入）");
    if (!reading.skippedSheets.isEmpty())
        message += QStringLiteral("\r\n未读取的工作表（没有题干和答案列）：") + reading.skippedSheets.join(QStringLiteral("、"));
    return message;
}

} // namespace onerow
