#include "support/previewrows.h"
#include "import/importrules.h"
#include "import/onerowlayout.h"
#include "support/corefixtures.h"

#include <gtest/gtest.h>

using namespace onerow;
using namespace Qt::Literals::StringLiterals;

namespace {

// Sheets as tables of texts: row 1 is rows[0], column A is a row's first text.
class Tables : public SheetSource
{
public:
    struct Sheet {
        QString name;
        QList<QStringList> rows;
    };
    explicit Tables(QList<Sheet> sheets) : m_sheets(std::move(sheets)) {}
    int sheetCount() const override { return int(m_sheets.size()); }
    QString sheetName(int sheet) const override { return m_sheets[sheet].name; }
    int lastRow(int sheet) const override { return int(m_sheets[sheet].rows.size()); }
    int lastColumn(int sheet) const override
    {
        qsizetype last = 0;
        for (const QStringList &row : m_sheets[sheet].rows)
            last = std::max(last, row.size());
        return int(last);
    }
    QString text(int sheet, int row, int column) const override
    {
        return m_sheets.value(sheet).rows.value(row - 1).value(column - 1);
    }
    void sheetRead(int sheet) override { sheetsRead.append(sheet); }
    QList<int> sheetsRead; // as the reading told them

private:
    QList<Sheet> m_sheets;
};

Tables oneSheet(QList<QStringList> rows)
{
    return Tables({{QStringLiteral("Sheet1"), std::move(rows)}});
}

// The columns a sheet's layout maps, in one line; "fixed" for the fixed layout.
QString mapped(const SheetSource &source)
{
    const LayoutChoice choice = chooseLayout(source);
    if (!choice.oneRow)
        return QStringLiteral("fixed");
    const ColumnMap &m = choice.sheets.front().columns;
    QStringList options;
    for (int column : m.options)
        options.append(QString::number(column));
    return QStringLiteral("header %1 stem %2 answer %3 options %4 cell %5 type %6 explanation %7 chapter %8")
        .arg(m.headerRow)
        .arg(m.stem)
        .arg(m.answer)
        .arg(options.join(u','))
        .arg(m.optionsCell)
        .arg(m.type)
        .arg(m.explanation)
        .arg(m.chapter);
}

// Row 2 of a sheet read under the header in row 1.
RowKind readSecondRow(const QStringList &header, const QStringList &row, Question &question)
{
    Tables source = oneSheet({header, row});
    SheetLayout layout{0, QStringLiteral("Sheet1"), matchHeader(header)};
    layout.columns.headerRow = 1;
    return readRow(source, layout, 2, question);
}

const QString kTrueFalse = QStringLiteral("A．正确\nB．错误");

} // namespace

TEST(OneRowLayout, HeaderRowsChooseTheLayoutAndItsColumns)
{
    const QStringList fixedRowsOfSample[] = {
        {QStringLiteral("我国面积最大的省级行政区是（　）。"), QStringLiteral("A")},
        {QStringLiteral("A．新疆维吾尔自治区\nB．西藏自治区"), QString()},
        {QStringLiteral("判断：月球本身能够发光。"), QStringLiteral("B")},
        {QStringLiteral("A．正确\nB．错误"), QString()},
    };
    const QList<QStringList> sampleRows(std::begin(fixedRowsOfSample), std::end(fixedRowsOfSample));
    const QStringList stemAnswer{QStringLiteral("题目"), QStringLiteral("答案")};
    struct Case {
        const char *what;
        QList<QStringList> rows;
        QString expected;
    };
    const Case cases[] = {
        {"the common template",
         {{u"题型"_s, u"题干"_s, u"选项A"_s, u"选项B"_s, u"选项C"_s, u"选项D"_s, u"答案"_s, u"解析"_s}},
         u"header 1 stem 2 answer 7 options 3,4,5,6,0,0,0 cell 0 type 1 explanation 8 chapter 0"_s},
        {"marks, remarks, bare letters, widths and case",
         {{u" *题目（必填）"_s, u"a"_s, u"Ｂ"_s, u"C"_s, u"正确答案(单选)"_s, u"知识点【选填】"_s}},
         u"header 1 stem 1 answer 5 options 2,3,4,0,0,0,0 cell 0 type 0 explanation 0 chapter 6"_s},
        {"the right answer beside the user's own",
         {{u"序号"_s, u"你的答案"_s, u"正确答案"_s, u"试题"_s, u"Option A"_s, u"option b"_s}},
         u"header 1 stem 4 answer 3 options 5,6,0,0,0,0,0 cell 0 type 0 explanation 0 chapter 0"_s},
        {"answer names in their order of authority",
         {{u"答案选项"_s, u"答案"_s, u"参考答案"_s, u"题目内容"_s, u"A选项"_s, u"B选项"_s}},
         u"header 1 stem 4 answer 3 options 5,6,0,0,0,0,0 cell 0 type 0 explanation 0 chapter 0"_s},
        {"numbered, item and choice option columns",
         {{u"题目名称"_s, u"选项1"_s, u"选项2"_s, u"B项"_s, u"选择C"_s, u"标准答案"_s, u"试题类型"_s,
           u"答案解析"_s, u"所属章节"_s}},
         u"header 1 stem 1 answer 6 options 2,3,5,0,0,0,0 cell 0 type 7 explanation 8 chapter 9"_s},
        {"one column of options",
         {{u"问题"_s, u"备选答案"_s, u"参考答案"_s, u"难度"_s}},
         u"header 1 stem 1 answer 3 options 0,0,0,0,0,0,0 cell 2 type 0 explanation 0 chapter 0"_s},
        {"a title and a note above the header",
         {{u"2023年安全知识题库（单选）"_s}, {u"说明：答案填字母"_s}, {u"题干"_s, u"A"_s, u"B"_s, u"答案"_s}},
         u"header 3 stem 1 answer 4 options 2,3,0,0,0,0,0 cell 0 type 0 explanation 0 chapter 0"_s},
        {"the header below row 5", {{u"一"_s}, {u"二"_s}, {u"三"_s}, {u"四"_s}, {u"五"_s},
                                    {u"题干"_s, u"A"_s, u"B"_s, u"答案"_s}},
         u"fixed"_s},
        {"no stem column", {{u"题号"_s, u"选项A"_s, u"选项B"_s, u"答案"_s}}, u"fixed"_s},
        {"only the user's answer", {{u"题干"_s, u"你的答案"_s, u"选项A"_s, u"选项B"_s}}, u"fixed"_s},
        {"one option column, and rows of no shape",
         {{u"题干"_s, u"选项A"_s, u"答案"_s}, {u"问"_s, u"甲"_s, u"A"_s}}, u"fixed"_s},
        {"题目 | 答案 over the fixed layout's alternating rows", QList<QStringList>{stemAnswer} + sampleRows,
         u"fixed"_s},
        {"题目 | 答案 whose stems carry their options",
         {stemAnswer, {u"地球自转一周约需（　）A.一小时 B.一天 C.一年"_s, u"B"_s},
          {u"人体最大的器官是：\nA、心脏\nB、皮肤"_s, u"b"_s}},
         u"header 1 stem 1 answer 2 options 0,0,0,0,0,0,0 cell 0 type 0 explanation 0 chapter 0"_s},
        {"题目 | 答案 answered in true/false words",
         {stemAnswer, {u"月球本身能够发光。"_s, u"错"_s}, {}, {u"水在标准大气压下100℃沸腾。"_s, u"√"_s}},
         u"header 1 stem 1 answer 2 options 0,0,0,0,0,0,0 cell 0 type 0 explanation 0 chapter 0"_s},
        {"题目 | 答案 with a row left unanswered",
         {stemAnswer, {u"月球本身能够发光。"_s, u"错"_s}, {u"太阳东升西落。"_s, QString()}}, u"fixed"_s},
        {"题目 | 答案 whose stem names a letter but lists no options",
         {stemAnswer, {u"缺乏维生素A.会导致夜盲症吗"_s, u"A"_s}}, u"fixed"_s},
        {"题目 | 答案 with no rows", {stemAnswer}, u"fixed"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mapped(oneSheet(c.rows)), c.expected) << c.what;
}

TEST(OneRowLayout, TypeDigitsAreReadWhereTheHeaderNamesThem)
{
    const ColumnMap named = matchHeader({u"题型（1单选 2多选 3判断 4填空）"_s, u"题干"_s, u"答案"_s});
    EXPECT_EQ(named.type, 1);
    EXPECT_EQ(typeHint(u"3"_s, named), TypeHint::TrueFalse);
    EXPECT_EQ(typeHint(u"4"_s, named), TypeHint::NotChoice);
    EXPECT_EQ(typeHint(u"单项选择题"_s, named), TypeHint::Single);
    const ColumnMap unnamed = matchHeader({u"题型"_s, u"题干"_s, u"答案"_s});
    EXPECT_EQ(typeHint(u"4"_s, unnamed), TypeHint::None);
    EXPECT_EQ(typeHint(u"不定项选择"_s, unnamed), TypeHint::Multiple);
    EXPECT_EQ(typeHint(u"简答题"_s, unnamed), TypeHint::NotChoice);
}

TEST(OneRowLayout, OptionShapesBecomeTheBanksOptionLines)
{
    const QStringList columns{u"题干"_s, u"选项A"_s, u"选项B"_s, u"选项C"_s, u"选项D"_s, u"答案"_s};
    const QStringList cell{u"题干"_s, u"选项"_s, u"答案"_s};
    const QStringList inStem{u"题干"_s, u"答案"_s};
    struct Case {
        const char *what;
        QStringList header;
        QStringList row;
        QString stem;
        QString options;
        QString answer;
    };
    const Case cases[] = {
        {"four columns", columns, {u"问"_s, u"甲"_s, u"乙"_s, u" 丙 "_s, u"丁"_s, u"C"_s},
         u"问"_s, u"A．甲\nB．乙\nC．丙\nD．丁"_s, u"C"_s},
        {"two of four columns, letters repeated in the cells",
         columns, {u"问"_s, u"A.对的"_s, u"B、错的"_s, QString(), QString(), u"A"_s},
         u"问"_s, u"A．对的\nB．错的"_s, u"A"_s},
        {"a column's text that starts with another letter keeps it",
         columns, {u"问"_s, u"B.C.D"_s, u"DNA"_s, QString(), QString(), u"A"_s},
         u"问"_s, u"A．B.C.D\nB．DNA"_s, u"A"_s},
        {"one cell on one line", cell, {u"问"_s, u"A.admin B.root C.guest"_s, u"B"_s},
         u"问"_s, u"A．admin\nB．root\nC．guest"_s, u"B"_s},
        {"one cell, a line each", cell, {u"问"_s, u"A:甲\nB:乙\nC：丙"_s, u"C"_s},
         u"问"_s, u"A．甲\nB．乙\nC．丙"_s, u"C"_s},
        {"one cell, 、 and no spaces", cell, {u"问"_s, u"A、北京B、上海"_s, u"A"_s},
         u"问"_s, u"A．北京\nB．上海"_s, u"A"_s},
        {"one cell, lines without letters", cell, {u"问"_s, u"北京\n上海\n\n广州"_s, u"C"_s},
         u"问"_s, u"A．北京\nB．上海\nC．广州"_s, u"C"_s},
        {"one cell of no known shape is kept", cell, {u"问"_s, u"北京；上海"_s, u"A"_s},
         u"问"_s, u"北京；上海"_s, u"A"_s},
        {"options after the question", inStem, {u"下列属于哺乳动物的是（　）A.海豚 B.鲨鱼 C.金枪鱼"_s, u"A"_s},
         u"下列属于哺乳动物的是（　）"_s, u"A．海豚\nB．鲨鱼\nC．金枪鱼"_s, u"A"_s},
        {"options on lines of their own, bracketed letters", inStem,
         {u"人体最大的器官是\n(A)心脏\n（B）皮肤\n(C) 肺"_s, u"B"_s},
         u"人体最大的器官是"_s, u"A．心脏\nB．皮肤\nC．肺"_s, u"B"_s},
        {"full-width stops and colons", inStem, {u"一年有几个季节？Ａ．三个　Ｂ：四个"_s, u"B"_s},
         u"一年有几个季节？"_s, u"A．三个\nB．四个"_s, u"B"_s},
        {"a letter in the question before its options", inStem,
         {u"缺乏维生素A.会导致（　）A.夜盲症 B.坏血病"_s, u"A"_s},
         u"缺乏维生素A.会导致（　）"_s, u"A．夜盲症\nB．坏血病"_s, u"A"_s},
        {"letters the question lists", inStem, {u"A、B、C三地中最北的是A.甲地B.乙地"_s, u"A"_s},
         u"A、B、C三地中最北的是"_s, u"A．甲地\nB．乙地"_s, u"A"_s},
        {"a letter in the question and no options", inStem, {u"缺乏维生素A.会导致夜盲症"_s, u"A"_s},
         u"缺乏维生素A.会导致夜盲症"_s, QString(), u"A"_s},
        {"columns left empty, options in the stem", columns,
         {u"问 A.甲 B.乙"_s, QString(), QString(), QString(), QString(), u"B"_s}, u"问"_s, u"A．甲\nB．乙"_s,
         u"B"_s},
    };
    for (const Case &c : cases) {
        Question q;
        EXPECT_EQ(readSecondRow(c.header, c.row, q), RowKind::Question) << c.what;
        EXPECT_EQ(q.stem, c.stem) << c.what;
        EXPECT_EQ(q.options, c.options) << c.what;
        EXPECT_EQ(q.answer, c.answer) << c.what;
    }
}

TEST(OneRowLayout, AnswerTextsBecomeTheStoredAnswer)
{
    const QStringList header{u"题干"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"答案"_s};
    const QStringList fourOptions{u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s};
    const QStringList rightWrong{u"正确"_s, u"错误"_s, QString(), QString()};
    const QStringList wrongRight{u"错误"_s, u"正确"_s, QString(), QString()};
    const QStringList none{QString(), QString(), QString(), QString()};
    struct Case {
        QString answer;
        QStringList options;
        QString stored;
        QString storedOptions; // empty: the options as given
    };
    const Case cases[] = {
        {u"A,B"_s, fourOptions, u"AB"_s, QString()},     {u"A、B"_s, fourOptions, u"AB"_s, QString()},
        {u"A B"_s, fourOptions, u"AB"_s, QString()},     {u"a b"_s, fourOptions, u"AB"_s, QString()},
        {u"A，B"_s, fourOptions, u"AB"_s, QString()},    {u"ＡＢ"_s, fourOptions, u"AB"_s, QString()},
        {u"A/B"_s, fourOptions, u"AB"_s, QString()},     {u"A;B"_s, fourOptions, u"AB"_s, QString()},
        {u"BA"_s, fourOptions, u"AB"_s, QString()},      {u"DCAC"_s, fourOptions, u"ACD"_s, QString()},
        {u"丙"_s, fourOptions, u"C"_s, QString()},       {u"C、丙"_s, fourOptions, u"C"_s, QString()},
        {u"E"_s, fourOptions, u"E"_s, QString()},        {u"戊"_s, fourOptions, u"戊"_s, QString()},
        {u"对"_s, rightWrong, u"A"_s, QString()},        {u"对"_s, wrongRight, u"B"_s, QString()},
        {u"F"_s, rightWrong, u"B"_s, QString()},         {u"B"_s, wrongRight, u"B"_s, QString()},
        {u"对"_s, none, u"A"_s, kTrueFalse},  {u"错"_s, none, u"B"_s, kTrueFalse},
        {u"正确"_s, none, u"A"_s, kTrueFalse}, {u"错误"_s, none, u"B"_s, kTrueFalse},
        {u"√"_s, none, u"A"_s, kTrueFalse},   {u"×"_s, none, u"B"_s, kTrueFalse},
        {u"✓"_s, none, u"A"_s, kTrueFalse},   {u"✗"_s, none, u"B"_s, kTrueFalse},
        {u"T"_s, none, u"A"_s, kTrueFalse},   {u"f"_s, none, u"B"_s, kTrueFalse},
        {u"True"_s, none, u"A"_s, kTrueFalse}, {u"FALSE"_s, none, u"B"_s, kTrueFalse},
        {u"是"_s, none, u"A"_s, kTrueFalse},  {u"否"_s, none, u"B"_s, kTrueFalse},
        {u"Y"_s, none, u"A"_s, kTrueFalse},   {u"n"_s, none, u"B"_s, kTrueFalse},
        {u" 对 "_s, none, u"A"_s, kTrueFalse}, {u"AC"_s, none, u"AC"_s, QString()},
    };
    for (const Case &c : cases) {
        Question q;
        const QStringList row = QStringList{u"问"_s} + c.options + QStringList{c.answer};
        EXPECT_EQ(readSecondRow(header, row, q), RowKind::Question) << c.answer.toStdString();
        EXPECT_EQ(q.answer, c.stored) << c.answer.toStdString();
        if (c.options == none) {
            EXPECT_EQ(q.options, c.storedOptions) << c.answer.toStdString();
        }
    }
    EXPECT_EQ(answerLetters(u"A B"_s), u"AB"_s);
    EXPECT_EQ(answerLetters(u"AH"_s), QString());
    EXPECT_EQ(answerLetters(QString()), QString());
    EXPECT_EQ(trueFalseValue(u"对错"_s), -1);
}

TEST(OneRowLayout, RowsThatAreNoMultipleChoiceAreToldApart)
{
    const QStringList header{u"题型（1单选 2多选 3判断 4填空）"_s, u"题干"_s, u"选项A"_s, u"选项B"_s,
                             u"答案"_s};
    struct Case {
        QStringList row;
        RowKind kind;
        QString options;
        QString answer;
    };
    const Case cases[] = {
        {{u"填空题"_s, u"中国的首都是____。"_s, QString(), QString(), u"北京"_s}, RowKind::NotChoice, QString(), QString()},
        {{u"4"_s, u"一年有____个月。"_s, QString(), QString(), u"12"_s}, RowKind::NotChoice, QString(), QString()},
        {{u"简答"_s, u"问"_s, u"甲"_s, u"乙"_s, u"A"_s}, RowKind::NotChoice, QString(), QString()},
        {{QString(), u"中国的首都是哪座城市？"_s, QString(), QString(), u"北京"_s}, RowKind::NotChoice, QString(), QString()},
        {{QString(), u"问"_s, QString(), QString(), QString()}, RowKind::NotChoice, QString(), QString()},
        {{u"单选"_s, u" "_s, u"\n"_s, QString(), u"　"_s}, RowKind::Blank, QString(), QString()},
        {{u"判断"_s, u"问"_s, QString(), QString(), u"B"_s}, RowKind::Question, kTrueFalse, u"B"_s},
        {{u"3"_s, u"问"_s, QString(), QString(), u"A"_s}, RowKind::Question, kTrueFalse, u"A"_s},
        // A wrong type does not drop a well-formed row.
        {{u"判断"_s, u"问"_s, u"甲"_s, u"乙"_s, u"A"_s}, RowKind::Question, u"A．甲\nB．乙"_s, u"A"_s},
        // Letters without options import; the import's check marks the empty options red.
        {{u"单选"_s, u"问"_s, QString(), QString(), u"C"_s}, RowKind::Question, QString(), u"C"_s},
    };
    for (const Case &c : cases) {
        Question q;
        EXPECT_EQ(readSecondRow(header, c.row, q), c.kind) << c.row.join(u'|').toStdString();
        if (c.kind == RowKind::Question) {
            EXPECT_EQ(q.options, c.options) << c.row.join(u'|').toStdString();
            EXPECT_EQ(q.answer, c.answer) << c.row.join(u'|').toStdString();
        }
    }
}

TEST(OneRowLayout, ASheetPerTypeReadsIntoPreviewRowsInWorkbookOrder)
{
    Tables source({
        {u"说明"_s, {{u"本题库按题型分为三个工作表。"_s}, {u"答案填字母，判断题填对或错。"_s}}},
        {u"单选题"_s,
         {{u"序号"_s, u"题型"_s, u"题干"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"答案"_s, u"解析"_s, u"章节"_s},
          {u"1"_s, u"单选"_s, u"我国的首都是"_s, u"上海"_s, u"北京"_s, u"广州"_s, u"深圳"_s, u"b"_s, u"常识"_s,
           u" 第一章\n  总则 "_s},
          {u"2"_s},
          {u"3"_s, u"简答"_s, u"简述光合作用。"_s, QString(), QString(), QString(), QString(), u"略"_s}}},
        {u"Sheet3"_s, {}},
        {u"多选题"_s,
         {{u"多选题（共1题）"_s},
          {u"正确答案"_s, u"题目"_s, u"选项A"_s, u"选项B"_s, u"选项C"_s, u"选项D"_s, u"选项E"_s},
          {u"A、C、E"_s, u"下列属于质数的有"_s, u"2"_s, u"9"_s, u"11"_s, u"15"_s, u"17"_s}}},
        {u"判断题"_s,
         {{u"题干"_s, u"答案"_s},
          {u"月球本身能够发光。"_s, u"×"_s},
          {u"地球是圆的。"_s, u"对"_s},
          {u"一年有____天。"_s, u"365"_s}}},
    });
    const LayoutChoice choice = chooseLayout(source);
    ASSERT_TRUE(choice.oneRow);
    ASSERT_EQ(choice.sheets.size(), 3u);
    EXPECT_EQ(choice.skippedSheets, QStringList{u"说明"_s});

    PreviewRows target;
    QList<int> calls;
    const Reading reading = readPreviewRows(source, choice, target, [&calls](int rowsRead) { calls.append(rowsRead); });
    EXPECT_EQ(calls.value(0, -1), 0);
    const QList<QStringList> expected{
        {u"我国的首都是"_s, u"B"_s},
        {u"A．上海\nB．北京\nC．广州\nD．深圳"_s, QString()},
        {u"下列属于质数的有"_s, u"ACE"_s},
        {u"A．2\nB．9\nC．11\nD．15\nE．17"_s, QString()},
        {u"月球本身能够发光。"_s, u"B"_s},
        {kTrueFalse, QString()},
        {u"地球是圆的。"_s, u"A"_s},
        {kTrueFalse, QString()},
    };
    EXPECT_EQ(target.rows, expected);
    // The explanation and the chapter (one line, single-spaced) go beside the stem row, where the
    // list does not show them.
    EXPECT_EQ(target.hidden,
              (QMap<QPair<int, int>, QString>{{{0, 2}, u"常识"_s}, {{0, 3}, u"第一章 总则"_s}}));
    EXPECT_EQ(reading.questionCount, 4);
    EXPECT_EQ(reading.notChoiceCount, 2);
    EXPECT_FALSE(reading.tooLarge);
    EXPECT_EQ(reading.mappingLine, u"按表头读取：3个工作表，题干、选项A–E、答案、题型、解析、章节"_s);
    EXPECT_EQ(countMessage(reading),
              u"Excel 打开成功！含4道题（另有2道不是选择题，未导入）\r\n未读取的工作表（没有题干和答案列）：说明"_s);

    // The rows pair and pass the import's check as the fixed layout's would.
    const auto cell = [&target](int row, int column) {
        return column < 2 ? target.rows[row].value(column) : target.hidden.value({row, column});
    };
    const auto questions = questionList(importrules::previewQuestions(int(target.rows.size()), cell));
    ASSERT_EQ(questions.size(), 4u);
    EXPECT_EQ(questions[0].explanation, u"常识"_s);
    EXPECT_EQ(questions[1].explanation, QString());
    EXPECT_TRUE(importrules::checkPreviewRows(int(target.rows.size()), cell).rows.empty());
}

TEST(OneRowLayout, MessagesNameWhatWasReadAndLeftOut)
{
    Reading reading;
    reading.questionCount = 120;
    EXPECT_EQ(countMessage(reading), u"Excel 打开成功！含120道题"_s);
    reading.notChoiceCount = 8;
    reading.skippedSheets = QStringList{u"说明"_s, u"封面"_s};
    EXPECT_EQ(countMessage(reading),
              u"Excel 打开成功！含120道题（另有8道不是选择题，未导入）\r\n未读取的工作表（没有题干和答案列）：说明、封面"_s);

    Tables inStem = oneSheet({{u"题目"_s, u"选项"_s, u"答案"_s},
                                    {u"问 A.甲 B.乙"_s, QString(), u"A"_s},
                                    {u"问"_s, u"A.甲 B.乙"_s, u"B"_s}});
    PreviewRows target;
    EXPECT_EQ(readPreviewRows(inStem, chooseLayout(inStem), target).mappingLine,
              u"按表头读取：1个工作表，题干、选项、题干内选项、答案"_s);
}

TEST(OneRowLayout, AWorkbookWithoutSuchAHeaderKeepsTheFixedLayout)
{
    Tables source({{u"Sheet1"_s,
                          {{u"题目"_s, u"答案"_s},
                           {u"地球自转一周大约需要（　）。"_s, u"B"_s},
                           {u"A．一小时\nB．一天"_s, QString()}}},
                         {u"说明"_s, {{u"题干"_s, u"你的答案"_s}}}});
    const LayoutChoice choice = chooseLayout(source);
    EXPECT_FALSE(choice.oneRow);
    EXPECT_TRUE(choice.sheets.empty());
    EXPECT_TRUE(choice.skippedSheets.isEmpty());
}

TEST(OneRowLayout, TheTextBoundStopsTheReading)
{
    QList<QStringList> rows{{u"题干"_s, u"A"_s, u"B"_s, u"答案"_s}};
    for (int i = 0; i < 100; ++i)
        rows.append({QString(1000, u'问'), u"甲"_s, u"乙"_s, u"A"_s});
    Tables source = oneSheet(rows);
    PreviewRows target;
    const Reading reading = readPreviewRows(source, chooseLayout(source), target, {}, 20 * 2000);
    EXPECT_TRUE(reading.tooLarge);
    EXPECT_LT(reading.questionCount, 20);
    EXPECT_EQ(target.rows.size(), 2 * reading.questionCount);
}

TEST(OneRowLayout, ALongReadingKeepsItsRowsInOrder)
{
    // Far more questions than are handed over at once, on two sheets.
    const QStringList header{u"题干"_s, u"A"_s, u"B"_s, u"答案"_s};
    QList<QStringList> first{header}, second{header};
    for (int i = 1; i <= 5000; ++i)
        (i <= 3000 ? first : second).append({u"问"_s + QString::number(i), u"甲"_s, u"乙"_s, i % 2 ? u"A"_s : u"B"_s});
    Tables source({{u"一"_s, first}, {u"二"_s, second}});
    const LayoutChoice choice = chooseLayout(source);
    ASSERT_EQ(choice.sheets.size(), 2u);

    PreviewRows target;
    QList<int> progress;
    const Reading reading = readPreviewRows(source, choice, target, [&progress](int rowsRead) { progress.append(rowsRead); });
    EXPECT_EQ(reading.questionCount, 5000);
    EXPECT_EQ(reading.rowsRead, 5000);
    ASSERT_EQ(target.rows.size(), 10000);
    for (int i = 1; i <= 5000; ++i) {
        const QList<QStringList> rows{{u"问"_s + QString::number(i), i % 2 ? u"A"_s : u"B"_s}, {u"A．甲\nB．乙"_s, QString()}};
        ASSERT_EQ(target.rows.mid(2 * (i - 1), 2), rows) << "question " << i;
    }
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(progress.back(), 5000);
    EXPECT_EQ(source.sheetsRead, (QList<int>{0, 1})); // each sheet once it was read through

    // Stopped by the text bound part-way: what was given is the start of the same rows.
    PreviewRows part;
    const Reading stopped = readPreviewRows(source, choice, part, {}, 40000);
    EXPECT_TRUE(stopped.tooLarge);
    EXPECT_GT(stopped.questionCount, 256);
    EXPECT_LT(stopped.questionCount, 5000);
    EXPECT_EQ(part.rows, target.rows.first(2 * stopped.questionCount));
}

TEST(OneRowLayout, AMillionEmptyLookingRowsReadAsNoQuestions)
{
    // A header, then rows whose every cell is spaces: read through in bounded time, nothing kept.
    class Spaces : public SheetSource
    {
    public:
        int sheetCount() const override { return 1; }
        QString sheetName(int) const override { return u"Sheet1"_s; }
        int lastRow(int) const override { return 1000001; }
        int lastColumn(int) const override { return 4; }
        QString text(int, int row, int column) const override
        {
            static const QStringList header{u"题干"_s, u"选项A"_s, u"选项B"_s, u"答案"_s};
            return row == 1 ? header[column - 1] : u" \u3000"_s;
        }
    } source;
    const LayoutChoice choice = chooseLayout(source);
    ASSERT_TRUE(choice.oneRow);
    int calls = 0;
    PreviewRows target;
    const Reading reading = readPreviewRows(source, choice, target, [&calls](int) { ++calls; });
    EXPECT_EQ(reading.questionCount, 0);
    EXPECT_EQ(reading.notChoiceCount, 0);
    EXPECT_EQ(reading.rowsRead, 1000000);
    EXPECT_FALSE(reading.tooLarge);
    EXPECT_TRUE(target.rows.isEmpty());
    EXPECT_GE(calls, 1);
}
