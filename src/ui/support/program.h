#pragma once
#include <functional>

class QApplication;
class QCoreApplication;
class QString;
class QTranslator;
class WindowManager;

// Starts the program: the toolkit, the program-wide values and the record store, then the first
// window (LoginWindow), and runs until the last window has closed. The run directory is the
// executable's folder. registerWindows tells the window manager how to make every window.
int runProgram(int argc, char **argv, const std::function<void(WindowManager &)> &registerWindows);

// Prefers a face that has the Chinese glyphs, so no text shows as boxes.
void chooseChineseFont(QApplication &app);

// Makes the toolkit's own texts (file dialog, edit box menus, standard buttons) Chinese: loads
// qtbase_zh_CN from programDir/translations, else from the toolkit's own folder. The installed
// translator, or null when neither holds the file.
QTranslator *loadQtTranslations(QCoreApplication &app, const QString &programDir);
