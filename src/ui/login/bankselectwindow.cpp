#include "bankselectwindow.h"

#include "appcontext.h"
#include "balloontip.h"
#include "formcontrols.h"
#include "fileops.h"
#include "layout.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

BankSelectWindow::BankSelectWindow(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    form::setUpWindow(this, QRect(50, 50, 567, 244), userCaption(m_context.state.currentUser));

    form::label(this, QStringLiteral("标签1"), QRect(120, 24, 64, 24), QStringLiteral("选择题库"));
    m_banks = form::comboBox(this, QStringLiteral("组合框1"), QRect(120, 48, 344, 20), false);
    auto *import = form::button(this, QStringLiteral("按钮1"), QRect(24, 24, 80, 88), QStringLiteral("导入题库"));
    m_takeExam = form::button(this, QStringLiteral("按钮2"), QRect(472, 24, 80, 88), QStringLiteral("参加考试"));
    m_takeExam->setEnabled(false);

    fillBankList();

    connect(m_banks, &QComboBox::activated, this, &BankSelectWindow::bankPicked);
    m_banks->installEventFilter(this);
    connect(import, &QPushButton::clicked, this, &BankSelectWindow::goToImport);
    connect(m_takeExam, &QPushButton::clicked, this, &BankSelectWindow::takeExam);

    BalloonTip::show(this, QStringLiteral("气球提示框1"), QRect(128, 80, 320, 56), m_banks,
                     QStringLiteral("请选择要进行考试的题库或者按 Delete键删除该题库！"));
}

QString BankSelectWindow::bankFolder() const
{
    return layout::bankFolder(m_context.runDir(), m_context.state.currentUser);
}

void BankSelectWindow::fillBankList()
{
    m_banks->clear();
    m_banks->addItems(fileops::listFiles(bankFolder(), QString::fromUtf16(layout::bankPattern)));
    m_banks->setCurrentIndex(-1);
}

void BankSelectWindow::bankPicked(int index)
{
    if (index < 0)
        return;
    m_context.state.currentBankPath = layout::join(bankFolder(), m_banks->itemText(index));
    m_takeExam->setEnabled(true);
}

bool BankSelectWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_banks && event->type() == QEvent::KeyRelease) {
        // Acts once the key is let go: a held key repeats its releases, which must not ask again.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && !key->isAutoRepeat() && m_banks->currentIndex() >= 0) {
            deletePickedBank();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BankSelectWindow::deletePickedBank()
{
    const QString name = m_banks->currentText();
    const QString path = layout::join(bankFolder(), name);
    if (m_context.paperUses(path)) {
        m_context.dialogs.message(this, QStringLiteral("题库正在考试或练习中使用，请先关闭考试窗口！"));
        return;
    }
    const msg::Answer answer =
        m_context.dialogs.message(this, QStringLiteral("是否删除题库： \r\n") + name, msg::Buttons::OkCancel);
    if (answer != msg::Answer::Ok)
        return;
    // No window uses the bank now, but the store may still hold it open from earlier in the run;
    // the store never deletes a bank it holds.
    m_context.store.closeBank(path);
    const bool deleted = fileops::deleteBankFile(m_context.store, path);
    m_context.dialogs.message(this, deleted ? QStringLiteral("删除成功！") : QStringLiteral("删除文件出错！"));
    fillBankList();
    m_takeExam->setEnabled(false);
}

void BankSelectWindow::takeExam()
{
    const QString &path = m_context.state.currentBankPath;
    if (!fileops::fileExists(path)) {
        m_context.dialogs.message(this, QStringLiteral("请选择题库！！"));
        return;
    }
    // A file that is no bank leaves the previous bank current; going on would practise on that.
    if (!m_context.store.openBank(path)) {
        m_context.dialogs.message(this, m_context.store.lastErrorText());
        return;
    }
    if (m_context.store.recordCount() == 0) {
        m_context.dialogs.message(this, QStringLiteral("该题库还没有题目，请导入题库！"));
        return;
    }
    m_context.windows.showModeless(WindowRole::PaperSetup);
}

void BankSelectWindow::goToImport()
{
    m_context.windows.showModeless(WindowRole::Import);
    close();
}
