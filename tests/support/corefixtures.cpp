#include "corefixtures.h"

#include "layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

bool makeBank(const QString &path, const QList<QuestionRow> &questions)
{
    BankStore store;
    if (!store.createBank(path, bankSchema()) || !store.openBank(path))
        return false;
    BankStore::Batch batch(store);
    for (int i = 0; i < questions.size(); ++i) {
        const QuestionRow &q = questions[i];
        if (!store.addBlankRecord() || !store.writeField(QStringLiteral("ID"), qint32(i + 1))
            || !store.writeField(QStringLiteral("题目"), q.stem) || !store.writeField(QStringLiteral("选项"), q.options)
            || !store.writeField(QStringLiteral("答案"), q.answer)
            || !store.writeField(QStringLiteral("错误次数"), qint32(q.wrongCount)))
            return false;
    }
    const bool done = batch.commit();
    store.closeBank(path);
    return done;
}

QList<QuestionRow> sampleQuestions(int n)
{
    static const char16_t *answers[] = {u"A", u"B", u"C", u"D"};
    QList<QuestionRow> rows;
    for (int i = 1; i <= n; ++i)
        rows.append({QStringLiteral("题目%1").arg(i), QStringLiteral("A.甲 B.乙 C.丙 D.丁"),
                     QString::fromUtf16(answers[(i - 1) % 4]), 0});
    return rows;
}

QString makeBankPath(const QString &runDir, const QString &bank, const QString &user)
{
    QDir().mkpath(layout::bankFolder(runDir, user));
    return layout::bankPath(runDir, user, bank);
}

void processEvents()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString corpusDir()
{
    const QString dir = QString::fromLocal8Bit(qgetenv("TESSARY_CORPUS_DIR"));
    return (!dir.isEmpty() && QFileInfo(dir).isDir()) ? QDir::cleanPath(dir) : QString();
}

QString sourceDir()
{
    const QString dir = QString::fromLocal8Bit(qgetenv("TESSARY_SOURCE_DIR"));
    if (dir.isEmpty())
        ADD_FAILURE() << "TESSARY_SOURCE_DIR is not set: run the test through ctest, or set it to the project folder";
    return dir;
}
