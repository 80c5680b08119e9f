#include "support/previewrows.h"
#include "import/banktemplate.h"
#include "import/importrules.h"
#include "import/onerowlayout.h"
#include "nativepath.h"
#include "workbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(BankTemplate, ImportsAsItsThreeExampleQuestions)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(banktemplate::defaultFileName());
    ASSERT_EQ(banktemplate::defaultFileName(), u"题库模板.xlsx"_s);
    ASSERT_TRUE(banktemplate::writeTemplate(path));

    Workbook book;
    ASSERT_TRUE(book.open(path));
    onerow::WorkbookSheets sheets(book);
    const onerow::LayoutChoice choice = onerow::chooseLayout(sheets);
    ASSERT_TRUE(choice.oneRow);
    PreviewRows target;
    const onerow::Reading reading = onerow::readPreviewRows(sheets, choice, target);
    const QList<QStringList> expected{
        {u"我国的首都是（　）。"_s, u"B"_s},
        {u"A．上海\nB．北京\nC．广州\nD．深圳"_s, QString()},
        {u"下列能源中，属于可再生能源的有（　）。"_s, u"ACD"_s},
        {u"A．太阳能\nB．煤炭\nC．风能\nD．水能"_s, QString()},
        {u"地球绕太阳公转一周大约需要一年。"_s, u"A"_s},
        {u"A．正确\nB．错误"_s, QString()},
    };
    EXPECT_EQ(target.rows, expected);
    EXPECT_EQ(reading.mappingLine, u"按表头读取：1个工作表，题干、选项A–D、答案、题型、解析、章节"_s);
    EXPECT_EQ(onerow::countMessage(reading), u"Excel 打开成功！含3道题"_s);
    const auto cell = [&target](int row, int column) { return target.rows[row].value(column); };
    EXPECT_TRUE(importrules::checkPreviewRows(int(target.rows.size()), cell).rows.empty());

    EXPECT_EQ(banktemplate::savedMessage(path), u"模板已保存到：\r\n"_s + text::nativePath(path));
}

TEST(BankTemplate, AFailedSaveWritesNothing)
{
    // The write-aside path itself is the wrong-question book's, tested there.
    QTemporaryDir folder;
    const QString missing = folder.filePath(u"没有的文件夹/题库模板.xlsx"_s);
    EXPECT_FALSE(banktemplate::writeTemplate(missing));
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(banktemplate::saveFailedMessage(missing, fileops::StorageCause::DiskFull),
              u"保存模板失败，文件没有写成：\r\n"_s + text::nativePath(missing) + u"\r\n请换个文件名或位置再试！\r\n原因："_s +
                  fileops::storageCauseText(fileops::StorageCause::DiskFull));
}
