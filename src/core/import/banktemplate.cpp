#include "banktemplate.h"

#include "codec.h"
#include "nativepath.h"
#include "xlsxfile.h"

#include <QStringList>

#include <xlsxwriter.h>

namespace banktemplate {

namespace {

// Row 1 and the example questions; the true/false one leaves its options empty, as banks do.
const QStringList &headings()
{
    static const QStringList names{QStringLiteral("题型"),  QStringLiteral("题干"),  QStringLiteral("选项A"),
                                   QStringLiteral("选项B"), QStringLiteral("选项C"), QStringLiteral("选项D"),
                                   QStringLiteral("答案"),  QStringLiteral("解析"),  QStringLiteral("章节")};
    return names;
}

const QList<QStringList> &examples()
{
    static const QList<QStringList> rows{
        {QStringLiteral("单选题"), QStringLiteral("我国的首都是（　）。"), QStringLiteral("上海"), QStringLiteral("北京"),
         QStringLiteral("广州"), QStringLiteral("深圳"), QStringLiteral("B"),
         QStringLiteral("北京是中华人民共和国的首都。"), QStringLiteral("第一章 地理常识")},
        {QStringLiteral("多选题"), QStringLiteral("下列能源中，属于可再生能源的有（　）。"), QStringLiteral("太阳能"),
         QStringLiteral("煤炭"), QStringLiteral("风能"), QStringLiteral("水能"), QStringLiteral("ACD"),
         QStringLiteral("煤炭是化石能源，用掉后短期内不能再生。多选题的答案按字母顺序连写。"),
         QStringLiteral("第二章 能源与环境")},
        {QStringLiteral("判断题"), QStringLiteral("地球绕太阳公转一周大约需要一年。"), QString(), QString(), QString(),
         QString(), QStringLiteral("对"), QStringLiteral("判断题的选项留空，答案填“对”或“错”。"),
         QStringLiteral("第三章 天文常识")},
    };
    return rows;
}

bool writeXlsx(const QString &path)
{
    lxw_workbook *book = workbook_new(text::cFileName(path).constData());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, QStringLiteral("题库").toUtf8().constData());
    lxw_format *bold = workbook_add_format(book);
    lxw_format *wrapped = workbook_add_format(book);
    bool ok = sheet && bold && wrapped;
    if (ok) {
        format_set_bold(bold);
        format_set_text_wrap(wrapped);
        format_set_align(wrapped, LXW_ALIGN_VERTICAL_TOP);
        // Wide enough to read the examples without touching the widths.
        const double widths[] = {8, 40, 14, 14, 14, 14, 8, 40, 18};
        for (lxw_col_t column = 0; column < 9 && ok; ++column)
            ok = worksheet_set_column(sheet, column, column, widths[column], wrapped) == LXW_NO_ERROR;
        ok = ok && worksheet_set_row(sheet, 0, LXW_DEF_ROW_HEIGHT, bold) == LXW_NO_ERROR;
        const QStringList &names = headings();
        for (int column = 0; column < names.size() && ok; ++column)
            ok = xlsxfile::writeText(sheet, 0, column, names[column]);
        int row = 1;
        for (const QStringList &example : examples()) {
            for (int column = 0; column < example.size() && ok; ++column)
                if (!example[column].isEmpty())
                    ok = xlsxfile::writeText(sheet, row, column, example[column]);
            ++row;
        }
    }
    // Closing writes the file; it must run even after a failure to free the workbook.
    const bool closed = workbook_close(book) == LXW_NO_ERROR;
    return ok && closed;
}

} // namespace

QString defaultFileName()
{
    return QStringLiteral("题库模板.xlsx");
}

fileops::WriteResult writeTemplate(const QString &path)
{
    return xlsxfile::writeAside(path, writeXlsx);
}

QString savedMessage(const QString &path)
{
    return QStringLiteral("模板已保存到：\r\n") + text::nativePath(path);
}

QString saveFailedMessage(const QString &path, fileops::StorageCause cause)
{
    return xlsxfile::notWrittenMessage(QStringLiteral("保存模板失败"), path, cause);
}

} // namespace banktemplate
