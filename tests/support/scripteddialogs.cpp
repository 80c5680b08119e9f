#include "scripteddialogs.h"

#include <utility>

msg::Answer ScriptedDialogs::showMessage(QWidget *, const QString &text, msg::Kind kind, const QString &title)
{
    messages.append({text, kind, title});
    const int shown = int(messages.size()) - 1;
    m_showing.append(shown);
    if (onMessage)
        onMessage(messages[shown]);
    m_showing.removeLast();
    const msg::Answer scripted = m_answers.isEmpty() ? (kind.buttons == msg::Buttons::YesNo ? msg::Answer::No : msg::Answer::Ok)
                                                     : m_answers.dequeue();
    if (!messages[shown].dismissed)
        return scripted;
    // Closed as by its escape button.
    switch (kind.buttons) {
    case msg::Buttons::YesNo: return msg::Answer::No;
    case msg::Buttons::OkCancel: return msg::Answer::Cancel;
    case msg::Buttons::Ok: break;
    }
    return msg::Answer::Ok;
}

void ScriptedDialogs::dismissShowing()
{
    for (const int open : std::as_const(m_showing))
        messages[open].dismissed = true;
}

QString ScriptedDialogs::openFile(QWidget *, const QString &filter, const QString &defaultSuffix,
                                  const QString &initialDir)
{
    fileRequests.append({filter, defaultSuffix, initialDir});
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

QString ScriptedDialogs::saveFile(QWidget *, const QString &filter, const QString &defaultSuffix,
                                  const QString &initialPath)
{
    saveRequests.append({filter, defaultSuffix, initialPath});
    return m_saveFiles.isEmpty() ? QString() : m_saveFiles.dequeue();
}

QStringList ScriptedDialogs::texts() const
{
    QStringList all;
    for (const Message &m : messages)
        all.append(m.text);
    return all;
}
