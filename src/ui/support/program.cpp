#include "program.h"

#include "appcontext.h"
#include "singleinstance.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#include <malloc.h>
#include <unistd.h>
#endif

namespace {

// Only X11 and Wayland desktops name their display in the environment; elsewhere there always is one.
bool haveDisplay()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    auto set = [](const char *name) {
        const char *v = std::getenv(name);
        return v && *v;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

QtMessageHandler g_previousHandler = nullptr;

// Installed while the toolkit starts. A display that is named but cannot be reached (a stale
// DISPLAY, a closed remote session) ends in a fatal message and an abort with advice to reinstall;
// say plainly what is missing instead and end with a failure code.
void startupMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        if (g_previousHandler)
            g_previousHandler(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        return;
    }
    const char *display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display)
        display = std::getenv("DISPLAY");
    if (!display || !*display)
        display = std::getenv("QT_QPA_PLATFORM");
    const QByteArray name = display ? QByteArray(display) : QByteArray();
    std::fprintf(stderr,
                 "Tessary 需要图形桌面才能运行：无法打开显示“%s”。\n"
                 "Tessary needs a graphical desktop: the display \"%s\" could not be opened.\n",
                 name.constData(), name.constData());
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

QStringList chineseFontFamilies(bool windows)
{
    if (windows) {
        // Wine's folder holds none of the Windows faces; it gets WenQuanYi, as Linux does.
        return {QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"),
                QStringLiteral("微软雅黑"),           QStringLiteral("SimSun"),      QStringLiteral("宋体"),
                QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("文泉驿微米黑")};
    }
    return {QStringLiteral("Noto Sans CJK SC"),    QStringLiteral("Noto Sans SC"),   QStringLiteral("思源黑体"),
            QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("文泉驿微米黑"), QStringLiteral("WenQuanYi Zen Hei"),
            QStringLiteral("文泉驿正黑")};
}

QString chineseFontFamily(const QStringList &installed, bool windows)
{
    for (const QString &wanted : chineseFontFamilies(windows)) {
        for (const QString &family : installed) {
            if (family.compare(wanted, Qt::CaseInsensitive) == 0)
                return family;
        }
    }
    return QString();
}

QString chooseChineseFont(QApplication &app)
{
    const QString family = chineseFontFamily(QFontDatabase::families());
    if (family.isEmpty())
        return family;
    QFont f = app.font();
    f.setFamilies({family});
    // Without a class name this also drops the system's fonts for message boxes, menus and tips,
    // so they are set in the same face.
    QApplication::setFont(f);
    return family;
}

void useChineseLocale() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

void keepToolkitSettingsIn(const QString &programDir)
{
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, programDir);
        QSettings::setPath(format, QSettings::SystemScope, programDir);
    }
}

QTranslator *loadQtTranslations(QCoreApplication &app, const QString &programDir)
{
    auto *translator = new QTranslator(&app);
    // The copy in the program's folder travels with the portable folder; the system's is for a
    // program run where it was built.
    const QString folders[] = {programDir + QStringLiteral("/translations"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString &folder : folders) {
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
            app.installTranslator(translator);
            return translator;
        }
    }
    delete translator;
    return nullptr;
}

std::optional<QByteArray> hugePagesTunables(const char *tunables, const char *preload, const char *libcVersion,
                                            const char *policy)
{
    constexpr char kTunable[] = "glibc.malloc.hugetlb";
    if (tunables && std::strstr(tunables, kTunable))
        return std::nullopt; // asked already: by the start before this one, or by whoever started the program
    // A tool that watches the program from inside it (a memory checker, a profiler) would lose
    // sight of it, or see it twice.
    if (preload && *preload)
        return std::nullopt;
    // The C library knows the tunable from 2.35 on.
    int major = 0, minor = 0;
    if (!libcVersion || std::sscanf(libcVersion, "%d.%d", &major, &minor) != 2 || major * 1000 + minor < 2035)
        return std::nullopt;
    // Where the kernel gives huge pages to all memory, or to none, asking changes nothing.
    if (!policy || !std::strstr(policy, "[madvise]"))
        return std::nullopt;
    const QByteArray earlier = tunables ? QByteArray(tunables) : QByteArray();
    return (earlier.isEmpty() ? QByteArray() : earlier + ':') + kTunable + "=1";
}

void askForHugePages(char **argv)
{
#if defined(__GLIBC__) && defined(Q_OS_LINUX)
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    char policy[128] = {};
    if (FILE *f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r")) {
        const std::size_t n = std::fread(policy, 1, sizeof policy - 1, f);
        policy[n] = '\0';
        std::fclose(f);
    }
    const std::optional<QByteArray> asked =
        hugePagesTunables(tunables, std::getenv("LD_PRELOAD"), gnu_get_libc_version(), policy);
    if (!asked)
        return;
    const QByteArray earlier = tunables ? QByteArray(tunables) : QByteArray();
    setenv("GLIBC_TUNABLES", asked->constData(), 1);
    execv("/proc/self/exe", argv);
    // Not started again: this start runs on as it is.
    if (tunables)
        setenv("GLIBC_TUNABLES", earlier.constData(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
#else
    (void)argv;
#endif
}

void useOneAllocatorArena()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

int runProgram(int argc, char **argv, const std::function<void(WindowManager &)> &registerWindows)
{
    askForHugePages(argv);
    useOneAllocatorArena();
    if (!haveDisplay()) {
        std::fprintf(stderr, "Tessary 需要图形桌面才能运行：没有找到显示（DISPLAY 或 WAYLAND_DISPLAY 未设置）。\n"
                             "Tessary needs a graphical desktop: no display was found (DISPLAY / WAYLAND_DISPLAY not set).\n");
        return 1;
    }
    useChineseLocale();
    g_previousHandler = qInstallMessageHandler(startupMessageHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    app.setApplicationName(QStringLiteral("Tessary"));
    app.setWindowIcon(QIcon(QStringLiteral(":/tessary/tessary.png")));
    app.setQuitOnLastWindowClosed(true);
    chooseChineseFont(app);
    loadQtTranslations(app, QCoreApplication::applicationDirPath());
    keepToolkitSettingsIn(QCoreApplication::applicationDirPath());

    QtDialogs dialogs;
    // One running copy per data folder: a later start asks it to come forward and ends before
    // it touches any file.
    SingleInstance instance(QCoreApplication::applicationDirPath());
    instance.setForeignLockQuestion([&dialogs](const QString &host) {
        return dialogs.message(nullptr, SingleInstance::foreignLockQuestion(host),
                               msg::Buttons::YesNo | msg::Default::Second) == msg::Answer::Yes;
    });
    switch (instance.tryBecomePrimary()) {
    case SingleInstance::Role::Secondary:
        if (const std::optional<int> exitCode = handOverToPrimary(instance, dialogs))
            return *exitCode;
        break;
    case SingleInstance::Role::Declined:
        return 0; // the user left the folder to the other computer
    case SingleInstance::Role::Unguarded:
        // No lock can be written here (a read-only or full folder): the local server alone keeps
        // the folder to one copy, and the user learns at once that nothing will be saved.
        if (instance.runningCopyAnswers())
            return 0;
        dialogs.message(nullptr, SingleInstance::unwritableFolderMessage());
        instance.answerLaterStarts();
        break;
    case SingleInstance::Role::Primary:
        break;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &instance, &SingleInstance::bringForward);
    // The program-wide values, the store (no bank open) and the empty paper arrays; they are
    // released, and every open bank closed, when the context goes at the end of the run.
    AppContext context(QCoreApplication::applicationDirPath(), dialogs);
    registerWindows(context.windows);
    context.windows.showModeless(WindowRole::Login);
    app.exec();
    // The last window closed (and asked to be deleted) just as the loop ended: delete it now,
    // while the values and the store it may use on its way out still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
