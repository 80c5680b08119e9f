#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

int Dialogs::message(QWidget *parent, const QString &text, int kind, const QString &title)
{
    ++m_messagesShowing;
    const int answer = showMessage(parent, text, kind, title);
    --m_messagesShowing;
    return answer;
}

int QtDialogs::showMessage(QWidget *parent, const QString &text, int kind, const QString &title)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    box.setWindowModality(Qt::ApplicationModal);
    const bool secondDefault = (kind & msg::kSecondDefault) != 0;
    kind &= ~msg::kSecondDefault;
    QPushButton *yes = nullptr, *no = nullptr, *ok = nullptr, *cancel = nullptr;
    if (kind == msg::kYesNo) {
        yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
        box.setEscapeButton(no);
        box.setDefaultButton(secondDefault ? no : yes);
    } else {
        ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        if (kind == msg::kOkCancel) {
            cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
            box.setEscapeButton(cancel);
            box.setDefaultButton(secondDefault ? cancel : ok);
        } else {
            box.setEscapeButton(ok);
        }
    }
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (kind == msg::kYesNo)
        return clicked == yes ? msg::kAnswerYes : msg::kAnswerNo;
    if (kind == msg::kOkCancel)
        return clicked == ok ? msg::kAnswerOk : msg::kAnswerCancel;
    return msg::kAnswerOk;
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

// The file dialog modal to the program; the chosen file, or empty when cancelled.
QString askForFile(QWidget *parent, const QString &filter, const QString &defaultSuffix, const QString &initialPath,
                   QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, QString(), initialPath, toolkitFileFilter(filter));
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setAcceptMode(mode);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString QtDialogs::openFile(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                            const QString &initialDir)
{
    return askForFile(parent, filter, defaultSuffix, initialDir, QFileDialog::AcceptOpen);
}

QString QtDialogs::saveFile(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                            const QString &initialPath)
{
    return askForFile(parent, filter, defaultSuffix, initialPath, QFileDialog::AcceptSave);
}
