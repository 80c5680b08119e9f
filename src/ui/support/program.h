#pragma once
#include <QByteArray>
#include <QStringList>

#include <functional>
#include <optional>

class QApplication;
class QCoreApplication;
class QString;
class QTranslator;
class WindowManager;

// Starts the program: the toolkit, the program-wide values and the record store, then the first
// window (LoginWindow), and runs until the last window has closed. The run directory is the
// executable's folder. registerWindows tells the window manager how to make every window.
int runProgram(int argc, char **argv, const std::function<void(WindowManager &)> &registerWindows);

// On Linux, where the kernel gives huge pages (2 MB) only to memory that asks for them, starts
// the program again, once, with the C library told to ask for them for its heap; returns when it
// did not (it was asked already, the system cannot, or the start failed). A large import fills
// some 130 MB of new memory: in 4 KB pages that is 30,000 page faults, which cost a quarter of the
// import's processor time on a virtual machine. Call it first thing, before any thread starts.
void askForHugePages(char **argv);
// What askForHugePages sets GLIBC_TUNABLES to before it starts the program again, given the
// variable as it is (or null), LD_PRELOAD, the C library's version and the kernel's huge-page
// policy as /sys/kernel/mm/transparent_hugepage/enabled reads; nullopt where it does not.
std::optional<QByteArray> hugePagesTunables(const char *tunables, const char *preload, const char *libcVersion,
                                            const char *policy);

// Lets every thread allocate from one arena of the C library's allocator; runProgram calls it
// before any thread starts. A workbook is read on a thread of its own while the window's thread
// builds its preview: with an arena per thread, what the reading frees (its buffers, its tables as
// they grow) cannot be reused by the window's thread, and a large import's peak memory grows by
// tens of megabytes. The program's threads seldom allocate at once, so sharing costs no time.
void useOneAllocatorArena();

// The faces the program sets all its text in, best first: faces made for Chinese text whose
// Latin letters and digits match their Chinese (on Windows Microsoft YaHei UI, Microsoft YaHei,
// SimSun; elsewhere the Noto and WenQuanYi CJK faces), each under its English and its Chinese
// name, the one a Chinese system lists.
#ifdef Q_OS_WIN
inline constexpr bool kWindowsFonts = true;
#else
inline constexpr bool kWindowsFonts = false;
#endif
QStringList chineseFontFamilies(bool windows = kWindowsFonts);

// The first of chineseFontFamilies() the system has; empty when it has none.
QString chineseFontFamily(const QStringList &installed, bool windows = kWindowsFonts);

// Sets the program's one face (chineseFontFamily) for every window, message box and menu, at the
// size the system gives; the windows' own sizes stay. Without any of the faces the system's own
// choice stays. Returns the face set, or empty.
QString chooseChineseFont(QApplication &app);

// Makes everything the toolkit formats (dates, numbers) Chinese, whatever the system's locale.
void useChineseLocale();

// Gives the toolkit's own settings (what its file dialog remembers) a place in programDir instead
// of the user's profile. On Windows, where the toolkit would write them to the registry, the file
// dialogs are the system's own and keep nothing of the toolkit's.
void keepToolkitSettingsIn(const QString &programDir);

// Makes the toolkit's own texts (file dialog, edit box menus, standard buttons) Chinese: loads
// qtbase_zh_CN from programDir/translations, else from the toolkit's own folder. The installed
// translator, or null when neither holds the file.
QTranslator *loadQtTranslations(QCoreApplication &app, const QString &programDir);
