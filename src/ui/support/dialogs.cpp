#include "dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#ifdef Q_OS_WIN
#include "systemfiledialog.h"

#include <QApplication>
#include <QWidget>

#include <string>
#include <vector>
#endif

msg::Answer Dialogs::message(QWidget *parent, const QString &text, msg::Kind kind, const QString &title)
{
    ++m_messagesShowing;
    const msg::Answer answer = showMessage(parent, text, kind, title);
    --m_messagesShowing;
    return answer;
}

msg::Answer QtDialogs::showMessage(QWidget *parent, const QString &text, msg::Kind kind, const QString &title)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    box.setWindowModality(Qt::ApplicationModal);
    const bool secondDefault = kind.defaultButton == msg::Default::Second;
    QPushButton *yes = nullptr, *no = nullptr, *ok = nullptr, *cancel = nullptr;
    if (kind.buttons == msg::Buttons::YesNo) {
        yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
        box.setEscapeButton(no);
        box.setDefaultButton(secondDefault ? no : yes);
    } else {
        ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        if (kind.buttons == msg::Buttons::OkCancel) {
            cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
            box.setEscapeButton(cancel);
            box.setDefaultButton(secondDefault ? cancel : ok);
        } else {
            box.setEscapeButton(ok);
        }
    }
    m_boxes.append(&box);
    box.exec();
    m_boxes.removeAll(&box);
    // A box closed by dismissShowing has no clicked button: it answers as its escape button.
    QAbstractButton *clicked = box.clickedButton();
    if (kind.buttons == msg::Buttons::YesNo)
        return clicked == yes ? msg::Answer::Yes : msg::Answer::No;
    if (kind.buttons == msg::Buttons::OkCancel)
        return clicked == ok ? msg::Answer::Ok : msg::Answer::Cancel;
    return msg::Answer::Ok;
}

void QtDialogs::dismissShowing()
{
    for (const QPointer<QMessageBox> &box : std::as_const(m_boxes))
        if (box)
            box->reject();
}

QString toolkitFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        entries.append(parts[i] + QStringLiteral(" (") + patterns + u')');
    }
    return entries.join(QStringLiteral(";;"));
}

namespace {

#ifdef Q_OS_WIN

// The system's own dialog: the toolkit's would write what it remembers into the registry.
QString askForFile(QWidget *parent, const QString &filter, const QString &defaultSuffix, const QString &initialPath,
                   bool save)
{
    std::vector<systemdialog::FileType> types;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        types.push_back({parts[i].toStdWString(), parts[i + 1].toStdWString()});
    // The initial path is a folder (open) or a folder and a file name (save).
    const QFileInfo initial(initialPath);
    const bool isFolder = initialPath.isEmpty() || initial.isDir();
    const QString folder = isFolder ? initialPath : initial.absolutePath();
    const QString name = isFolder ? QString() : initial.fileName();
    void *owner = parent ? reinterpret_cast<void *>(parent->window()->winId()) : nullptr;
    std::vector<void *> others;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->internalWinId())
            others.push_back(reinterpret_cast<void *>(w->internalWinId()));
    }
    const std::wstring chosen =
        systemdialog::askForFile(owner, others, save, types, defaultSuffix.toStdWString(),
                                 QDir::toNativeSeparators(folder).toStdWString(), name.toStdWString());
    return QDir::fromNativeSeparators(QString::fromStdWString(chosen));
}

#else

// The file dialog modal to the program; the chosen file, or empty when cancelled. What it
// remembers goes where the program put the toolkit's settings (keepToolkitSettingsIn).
QString askForFile(QWidget *parent, const QString &filter, const QString &defaultSuffix, const QString &initialPath,
                   bool save)
{
    QFileDialog dialog(parent, QString(), initialPath, toolkitFileFilter(filter));
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

#endif

} // namespace

QString QtDialogs::openFile(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                            const QString &initialDir)
{
    return askForFile(parent, filter, defaultSuffix, initialDir, false);
}

QString QtDialogs::saveFile(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                            const QString &initialPath)
{
    return askForFile(parent, filter, defaultSuffix, initialPath, true);
}
