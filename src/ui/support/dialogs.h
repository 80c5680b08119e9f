#pragma once
// The seam through which every window shows message boxes and the file dialogs, so that
// tests answer them without a real modal dialog.
#include <QString>

class QWidget;

namespace msg {
// Kinds of message box.
inline constexpr int kOk = 0;       // one OK button
inline constexpr int kOkCancel = 1; // OK and Cancel
inline constexpr int kYesNo = 4;    // Yes and No
// Added to a kind: the second button (No, Cancel) is the default, so Enter does not confirm a
// question whose Yes cannot be undone.
inline constexpr int kSecondDefault = 256;
// The buttons a kind shows, whichever of them is the default.
inline constexpr int buttonsOf(int kind) { return kind & ~kSecondDefault; }
// Answers.
inline constexpr int kAnswerOk = 0;
inline constexpr int kAnswerCancel = 1;
inline constexpr int kAnswerYes = 5;
inline constexpr int kAnswerNo = 6;
inline constexpr char16_t kDefaultTitle[] = u"信息：";
} // namespace msg

class Dialogs
{
public:
    virtual ~Dialogs() = default;
    // Shows a message box modal to the program and returns the answer (msg::kAnswer...).
    int message(QWidget *parent, const QString &text, int kind = msg::kOk,
                const QString &title = QString::fromUtf16(msg::kDefaultTitle));
    // True while a message box is up: the timers and the keys of the windows beneath wait, so
    // that nothing moves under a question the user has not answered yet.
    bool messageShowing() const { return m_messagesShowing > 0; }
    // Asks for a file to open; empty when cancelled. filter is in the form "desc|pattern".
    virtual QString openFile(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                             const QString &initialDir) = 0;
    // Asks for a file to write, offering initialPath (a folder and a file name); empty when
    // cancelled. Asks before replacing a file that exists.
    virtual QString saveFile(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                             const QString &initialPath) = 0;

protected:
    // The box itself, as message() shows it.
    virtual int showMessage(QWidget *parent, const QString &text, int kind, const QString &title) = 0;

private:
    int m_messagesShowing = 0;
};

// The real dialogs of the toolkit.
class QtDialogs : public Dialogs
{
public:
    QString openFile(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                     const QString &initialDir) override;
    QString saveFile(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                     const QString &initialPath) override;

protected:
    int showMessage(QWidget *parent, const QString &text, int kind, const QString &title) override;
};

// Turns "desc|pattern|desc|pattern" into the toolkit's "desc (pattern);;..." filter form, with
// ";"-separated patterns written space-separated.
QString toolkitFileFilter(const QString &filter);
