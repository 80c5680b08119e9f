#pragma once
// The dialog seam for tests: records every message box and answers from a script, so nothing
// blocks on a real modal dialog.
#include "dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

class ScriptedDialogs : public Dialogs
{
public:
    struct Message {
        QString text;
        msg::Kind kind;
        QString title;
        bool dismissed = false; // closed by dismissMessages, not answered
    };

    msg::Answer showMessage(QWidget *parent, const QString &text, msg::Kind kind, const QString &title) override;
    void dismissShowing() override;
    QString openFile(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                     const QString &initialDir) override;
    QString saveFile(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                     const QString &initialPath) override;

    // The answer the next message box gets; without one a box is answered OK, or No where Yes
    // and No are offered.
    void answerNext(msg::Answer answer) { m_answers.enqueue(answer); }
    // The file the next open dialog returns (empty: cancelled).
    void chooseFileNext(const QString &path) { m_files.enqueue(path); }
    // The file the next save dialog returns (empty: cancelled).
    void saveFileNext(const QString &path) { m_saveFiles.enqueue(path); }
    // Runs when a message box is shown, before it is answered (to act while it is "open").
    std::function<void(const Message &)> onMessage;

    QList<Message> messages;
    struct FileRequest {
        QString filter, defaultSuffix, initialDir;
    };
    QList<FileRequest> fileRequests;
    QList<FileRequest> saveRequests; // initialDir holds the offered path

    QStringList texts() const;
    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }
    void clear() { messages.clear(); fileRequests.clear(); saveRequests.clear(); }

private:
    QQueue<msg::Answer> m_answers;
    QList<int> m_showing; // the messages "open", by index, innermost last
    QQueue<QString> m_files;
    QQueue<QString> m_saveFiles;
};
