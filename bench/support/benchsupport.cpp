#include "benchsupport.h"

#include "bankstore.h"

#include <QCoreApplication>
#include <QFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench {

QString QuestionMaker::phrase(int length)
{
    static const QString pool = QStringLiteral(
        "根据安全生产法规定企业应当建立健全责任制度组织制定操作规程保证资金投入教育培训事故隐患排查"
        "治理应急预案演练设备设施维护检测作业人员必须持证上岗下列说法正确的是哪些关于电气防火防爆"
        "措施中不属于基本要求的是什么情况下应立即停止作业并报告现场负责人员");
    static const QString punctuation = QStringLiteral("，。、；：（）");
    QString s;
    s.reserve(length + 8);
    for (int i = 0; i < length; ++i) {
        s.append(pool[pick(0, int(pool.size()) - 1)]);
        if (pick(0, 15) == 0)
            s.append(punctuation[pick(0, int(punctuation.size()) - 1)]);
    }
    return s;
}

Question QuestionMaker::next(int number)
{
    static const char *const letters[] = {"A", "B", "C", "D", "AB", "ACD", "BC", "ABCD"};
    Question q;
    q.stem = QString::number(number) + QStringLiteral("．") + phrase(pick(30, 120)) + QStringLiteral("（　　）");
    for (const char *option : {"A．", "B．", "C．", "D．"})
        q.options += QString::fromUtf8(option) + phrase(pick(4, 14)) + QStringLiteral("\r\n");
    q.answer = QString::fromLatin1(letters[pick(0, 7)]);
    return q;
}

std::vector<Question> makeQuestions(int count, unsigned seed)
{
    QuestionMaker maker(seed);
    std::vector<Question> questions;
    questions.reserve(std::size_t(count));
    for (int i = 1; i <= count; ++i)
        questions.push_back(maker.next(i));
    return questions;
}

QStringList makeBank(const QString &path, int count, unsigned seed)
{
    QFile::remove(path);
    BankStore store;
    if (!store.createBank(path, bankSchema()) || !store.openBank(path))
        return {};
    QuestionMaker maker(seed);
    QStringList answers;
    answers.reserve(count);
    BankStore::Batch batch(store);
    for (int i = 1; i <= count; ++i) {
        const Question q = maker.next(i);
        if (!store.addBlankRecord() || !store.writeField(QString::fromUtf16(bankfield::id), qint32(i))
            || !store.writeField(QString::fromUtf16(bankfield::stem), q.stem)
            || !store.writeField(QString::fromUtf16(bankfield::options), q.options)
            || !store.writeField(QString::fromUtf16(bankfield::answer), q.answer)
            || !store.writeField(QString::fromUtf16(bankfield::wrongCount), qint32(i % 2)))
            return {}; // the batch rolls back
        answers.append(q.answer);
    }
    const bool done = batch.commit();
    store.closeBank(path);
    return done ? answers : QStringList();
}

bool writeBankWorkbook(const QString &path, int count, unsigned seed)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(sheet, 0, 0, "题目", nullptr);
    worksheet_write_string(sheet, 0, 1, "答案", nullptr);
    QuestionMaker maker(seed);
    for (int i = 1; i <= count; ++i) {
        const Question q = maker.next(i);
        // A cell keeps its option lines apart with bare line feeds.
        const QByteArray options = q.options.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8();
        const lxw_row_t row = lxw_row_t(2 * i - 1);
        worksheet_write_string(sheet, row, 0, q.stem.toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, row, 1, q.answer.toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, row + 1, 0, options.constData(), nullptr);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

bool writeOneRowWorkbook(const QString &path, int count, unsigned seed)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        return false;
    lxw_worksheet *single = workbook_add_worksheet(book, "单选题");
    lxw_worksheet *multiple = workbook_add_worksheet(book, "多选题");
    const char *const names[] = {"题型", "题干", "选项A", "选项B", "选项C", "选项D", "答案", "解析"};
    for (lxw_worksheet *sheet : {single, multiple})
        for (lxw_col_t column = 0; column < 8; ++column)
            worksheet_write_string(sheet, 0, column, names[column], nullptr);
    QuestionMaker maker(seed);
    lxw_row_t singleRow = 0, multipleRow = 0;
    for (int i = 1; i <= count; ++i) {
        const Question q = maker.next(i);
        const bool one = q.answer.size() == 1;
        lxw_worksheet *sheet = one ? single : multiple;
        const lxw_row_t row = one ? ++singleRow : ++multipleRow;
        worksheet_write_string(sheet, row, 0, one ? "单选题" : "多选题", nullptr);
        worksheet_write_string(sheet, row, 1, q.stem.toUtf8().constData(), nullptr);
        // "A．text" lines: the cells hold the texts without their letters.
        const QStringList lines = q.options.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (int k = 0; k < int(lines.size()) && k < 4; ++k)
            worksheet_write_string(sheet, row, lxw_col_t(2 + k), lines[k].mid(2).toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, row, 6, q.answer.toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, row, 7, (QStringLiteral("第") + QString::number(i) + QStringLiteral("题的解析。")).toUtf8().constData(),
                               nullptr);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

namespace {

void quietRaiseWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QStringLiteral("does not support raise()")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

} // namespace

void useOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietRaiseWarnings);
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double medianMs(int runs, const std::function<void()> &prepare, const std::function<void()> &measured)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        measured();
        times.push_back(elapsedMs(timer));
    }
    return median(std::move(times));
}

void print(const char *name, double value, const char *unit, int decimals)
{
    std::printf("%s: %.*f %s\n", name, decimals, value, unit);
    std::fflush(stdout);
}

void require(bool done, const char *what)
{
    if (done)
        return;
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
}

} // namespace bench
