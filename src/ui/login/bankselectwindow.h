#pragma once
#include <QWidget>

class AppContext;
class QComboBox;
class QPushButton;

// The hub after login: lists the user's banks, picks one for practice, deletes one with the
// Delete key, or goes to the import window.
class BankSelectWindow : public QWidget
{
    Q_OBJECT
public:
    explicit BankSelectWindow(AppContext &context, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillBankList();
    void bankPicked(int index);
    void deletePickedBank();
    void takeExam();
    void goToImport();
    QString bankFolder() const;

    AppContext &m_context;
    QComboBox *m_banks = nullptr;      // 组合框1
    QPushButton *m_takeExam = nullptr; // 按钮2
};
