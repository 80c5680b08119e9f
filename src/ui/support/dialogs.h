#pragma once
// The seam through which every window shows message boxes and the file dialogs, so that
// tests answer them without a real modal dialog.
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>

class QWidget;

namespace msg {
// The buttons of a message box.
enum class Buttons {
    Ok,       // one OK button
    OkCancel, // OK and Cancel
    YesNo,    // Yes and No
};
// The button Enter presses: the first (OK, Yes), or the second (Cancel, No) so that Enter does
// not confirm a question whose Yes cannot be undone.
enum class Default { First, Second };

// What a message box offers: its buttons, and which of them is the default
// (msg::Buttons::YesNo | msg::Default::Second).
struct Kind {
    constexpr Kind(Buttons b = Buttons::Ok, Default d = Default::First) : buttons(b), defaultButton(d) {}
    Buttons buttons;
    Default defaultButton;
    friend constexpr bool operator==(Kind, Kind) = default;
};
constexpr Kind operator|(Buttons buttons, Default defaultButton)
{
    return Kind(buttons, defaultButton);
}

// The button a message box was left by.
enum class Answer { Ok, Cancel, Yes, No };

inline constexpr char16_t kDefaultTitle[] = u"信息：";
} // namespace msg

class Dialogs
{
public:
    virtual ~Dialogs() = default;
    // Shows a message box modal to the program and returns the answer.
    msg::Answer message(QWidget *parent, const QString &text, msg::Kind kind = msg::Buttons::Ok,
                        const QString &title = QString::fromUtf16(msg::kDefaultTitle));
    // True while a message box is up: the timers and the keys of the windows beneath wait, so
    // that nothing moves under a question the user has not answered yet.
    bool messageShowing() const { return m_messagesShowing > 0; }
    // Closes every message box that is up as its escape button would (No, Cancel, or OK where
    // that is the only button): what a box asked is left as it stands. For what cannot wait for
    // the user, such as the end of an exam's time.
    void dismissMessages()
    {
        if (messageShowing())
            dismissShowing();
    }
    // Asks for a file to open; empty when cancelled. filter is in the form "desc|pattern".
    virtual QString openFile(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                             const QString &initialDir) = 0;
    // Asks for a file to write, offering initialPath (a folder and a file name); empty when
    // cancelled. Asks before replacing a file that exists.
    virtual QString saveFile(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                             const QString &initialPath) = 0;

protected:
    // The box itself, as message() shows it.
    virtual msg::Answer showMessage(QWidget *parent, const QString &text, msg::Kind kind, const QString &title) = 0;
    // Closes the boxes showMessage has up (see dismissMessages); a seam whose boxes are answered
    // at once has none.
    virtual void dismissShowing() {}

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
    msg::Answer showMessage(QWidget *parent, const QString &text, msg::Kind kind, const QString &title) override;
    void dismissShowing() override;

private:
    QList<QPointer<QMessageBox>> m_boxes; // the boxes up, innermost last
};

// Turns "desc|pattern|desc|pattern" into the toolkit's "desc (pattern);;..." filter form, with
// ";"-separated patterns written space-separated.
QString toolkitFileFilter(const QString &filter);
