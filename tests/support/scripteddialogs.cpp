#include "scripteddialogs.h"

msg::Answer ScriptedDialogs::showMessage(QWidget *, const QString &text, msg::Kind kind, const QString &title)
{
    messages.append({text, kind, title});
    if (onMessage)
        onMessage(messages.last());
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    return kind.buttons == msg::Buttons::YesNo ? msg::Answer::No : msg::Answer::Ok;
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
