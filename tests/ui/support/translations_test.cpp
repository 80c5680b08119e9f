#include "program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLibraryInfo>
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

} // namespace
