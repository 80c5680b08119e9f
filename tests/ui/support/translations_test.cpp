#include "program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// The texts of the toolkit's own windows a user meets: the edit boxes' menu, the file dialog
// and its refusal of a missing file, the standard buttons.
void expectChinese()
{
    const struct {
        const char *context, *source, *chinese;
    } texts[] = {
        {"QLineEdit", "&Copy", "复制"},
        {"QLineEdit", "&Paste", "粘贴"},
        {"QFileDialog", "Look in:", "查找范围"},
        {"QFileDialog", "File &name:", "文件名"},
        {"QFileDialog", "Open", "打开"},
        {"QPlatformTheme", "Cancel", "取消"},
    };
    for (const auto &t : texts) {
        const QString shown = QCoreApplication::translate(t.context, t.source);
        EXPECT_TRUE(shown.contains(QString::fromUtf8(t.chinese)))
            << t.context << " " << t.source << " -> " << shown.toStdString();
    }
}

TEST(QtTranslations, ProgramFolderFirstThenTheToolkits)
{
    const QString system = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm");
    ASSERT_TRUE(QFile::exists(system)) << "qt6-translations-l10n is not installed";
    auto *app = QCoreApplication::instance();

    // A portable folder carries its own copy.
    QTemporaryDir portable;
    ASSERT_TRUE(QDir(portable.path()).mkpath(QStringLiteral("translations")));
    ASSERT_TRUE(QFile::copy(system, portable.path() + QStringLiteral("/translations/qtbase_zh_CN.qm")));
    QTranslator *own = loadQtTranslations(*app, portable.path());
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->filePath().startsWith(portable.path()));
    expectChinese();
    QCoreApplication::removeTranslator(own);
    delete own;
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Copy"));

    // Without one, the toolkit's own folder.
    QTemporaryDir bare;
    QTranslator *fallback = loadQtTranslations(*app, bare.path());
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(QFileInfo(fallback->filePath()).canonicalFilePath(), QFileInfo(system).canonicalFilePath());
    expectChinese();
    QCoreApplication::removeTranslator(fallback);
    delete fallback;
}

// Dates and numbers the toolkit formats are Chinese, whatever locale the system has.
TEST(ProgramLocale, ChineseWhateverTheSystemSays)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    useChineseLocale();
    const QLocale locale;
    EXPECT_EQ(locale.name(), QStringLiteral("zh_CN"));
    EXPECT_EQ(locale.toString(QDate(2026, 12, 12), QLocale::LongFormat), QStringLiteral("2026年12月12日星期六"));
    EXPECT_EQ(locale.monthName(12), QStringLiteral("十二月"));
    EXPECT_EQ(locale.toString(1234567.5, 'f', 1), QStringLiteral("1,234,567.5"));
    QLocale::setDefault(before);
}

// One face for all text: the first of the platform's list the system has, found under either of
// its names; without any of them the system's choice stays.
TEST(ProgramFont, OneChineseFaceForEverything)
{
    struct Case {
        QStringList installed;
        bool windows;
        const char16_t *chosen;
    };
    const Case cases[] = {
        {{QStringLiteral("Tahoma"), QStringLiteral("SimSun"), QStringLiteral("Microsoft YaHei UI")}, true,
         u"Microsoft YaHei UI"},
        {{QStringLiteral("宋体"), QStringLiteral("微软雅黑")}, true, u"微软雅黑"},
        {{QStringLiteral("Arial"), QStringLiteral("simsun")}, true, u"simsun"},
        // A Wine folder with only WenQuanYi, listed under its Chinese name.
        {{QStringLiteral("Tahoma"), QStringLiteral("文泉驿微米黑")}, true, u"文泉驿微米黑"},
        {{QStringLiteral("Tahoma"), QStringLiteral("Arial")}, true, u""},
        {{QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")},
         false, u"Noto Sans CJK SC"},
        {{QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")}, false, u"WenQuanYi Micro Hei"},
        {{QStringLiteral("Microsoft YaHei")}, false, u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chineseFontFamily(c.installed, c.windows), QString::fromUtf16(c.chosen)) << c.installed.join(u',').toStdString();

    // This system: the face is set for the whole program and is the one text is drawn in,
    // Latin letters and digits included.
    const QFont before = QApplication::font();
    const QString chosen = chooseChineseFont(*qApp);
    if (chosen.isEmpty()) {
        QApplication::setFont(before);
        GTEST_SKIP() << "no Chinese face installed";
    }
    QLabel label(QStringLiteral("Tessary 2026 题库"));
    EXPECT_EQ(QFontInfo(label.font()).family(), chosen);
    EXPECT_EQ(QFontInfo(QApplication::font("QMessageBox")).family(), chosen);
    EXPECT_EQ(QApplication::font().pointSizeF(), before.pointSizeF());
    QApplication::setFont(before);
}

// What the toolkit's file dialog remembers is kept in the program's folder, not the user's profile.
TEST(ProgramSettings, FileDialogRemembersInTheProgramFolder)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows uses the system's file dialog, which keeps nothing of the toolkit's";
#endif
    QTemporaryDir program;
    keepToolkitSettingsIn(program.path());
    {
        QFileDialog dialog(nullptr, QString(), program.path());
    }
    EXPECT_TRUE(QFile::exists(program.path() + QStringLiteral("/QtProject.conf")));
}

} // namespace

TEST(ProgramStart, AsksForHugePagesOnlyWhereThatChangesSomething)
{
    const char *madvise = "always [madvise] never";
    struct Case {
        const char *tunables, *preload, *libc, *policy;
        std::optional<QByteArray> asked;
    } cases[] = {
        {nullptr, nullptr, "2.36", madvise, QByteArray("glibc.malloc.hugetlb=1")},
        {"", "", "2.35", madvise, QByteArray("glibc.malloc.hugetlb=1")},
        {"glibc.malloc.arena_max=2", nullptr, "2.36", madvise, QByteArray("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1")},
        {"glibc.malloc.hugetlb=0", nullptr, "2.36", madvise, std::nullopt},     // the user's own choice
        {"glibc.malloc.hugetlb=1", nullptr, "2.36", madvise, std::nullopt},     // asked by the start before
        {nullptr, "/usr/lib/valgrind/vgpreload_core.so", "2.36", madvise, std::nullopt},
        {nullptr, nullptr, "2.34", madvise, std::nullopt},                      // no such tunable yet
        {nullptr, nullptr, nullptr, madvise, std::nullopt},
        {nullptr, nullptr, "2.36", "[always] madvise never", std::nullopt},     // every page huge already
        {nullptr, nullptr, "2.36", "always madvise [never]", std::nullopt},
        {nullptr, nullptr, "2.36", "", std::nullopt},                           // no such file
    };
    for (const Case &c : cases)
        EXPECT_EQ(hugePagesTunables(c.tunables, c.preload, c.libc, c.policy), c.asked)
            << (c.tunables ? c.tunables : "-") << ' ' << (c.preload ? c.preload : "-") << ' '
            << (c.libc ? c.libc : "-") << ' ' << c.policy;
}
