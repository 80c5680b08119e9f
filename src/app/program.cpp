#include "program.h"

#include "appcontext.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include <cstdio>
#include <cstdlib>

namespace {

bool haveDisplay()
{
    auto set = [](const char *name) {
        const char *v = std::getenv(name);
        return v && *v;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// Prefer a face that has the Chinese glyphs, so no text shows as boxes.
void chooseChineseFont(QApplication &app)
{
    const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const char *wanted : {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Sans SC"}) {
        if (families.contains(QString::fromLatin1(wanted))) {
            QFont f = app.font();
            f.setFamilies({QString::fromLatin1(wanted)});
            app.setFont(f);
            return;
        }
    }
}

} // namespace

int runProgram(int argc, char **argv, const std::function<void(WindowManager &)> &registerWindows)
{
    if (!haveDisplay()) {
        std::fprintf(stderr, "Tessary 需要图形桌面才能运行：没有找到显示（DISPLAY 或 WAYLAND_DISPLAY 未设置）。\n"
                             "Tessary needs a graphical desktop: no display was found (DISPLAY / WAYLAND_DISPLAY not set).\n");
        return 1;
    }
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tessary"));
    app.setQuitOnLastWindowClosed(true);
    chooseChineseFont(app);

    QtDialogs dialogs;
    // The program-wide values, the store (no bank open) and the empty paper arrays; they are
    // released, and every open bank closed, when the context goes at the end of the run.
    AppContext context(QCoreApplication::applicationDirPath(), dialogs);
    registerWindows(context.windows);
    context.windows.showModeless(WindowRole::Login);
    app.exec();
    return 0;
}
