// Figures of the workbook reader on generated question banks, against the least any reader of
// the same files must do:
//   import.read_xlsx_100k_ms  open + preview reading of a 100,000-question .xlsx (shared strings)
//   floor.xlsx_100k_ms        the same job done with libzip and Qt's QXmlStreamReader: inflating
//                             the shared strings and the first worksheet and keeping the text of
//                             every cell of columns A and B
//   import.read_xls_30k_ms    open + preview reading of a 30,000-question .xls
//   floor.xls_30k_ms          FreeXL opening it and fetching every cell of columns A and B
// Each figure is the best of several runs, a reading and its floor taking turns. The .xls is written by bench/make_bench_xls.py
// (python3-xlwt); without it those figures are left out.
//
// Usage: bench_reader WORKDIR   (prints "name: value unit" lines)
#include "benchsupport.h"
#include "previewreading.h"
#include "workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#ifndef TESSARY_BENCH_DIR
#define TESSARY_BENCH_DIR "."
#endif

namespace {

constexpr int kRuns = 7;

bool writeXls(const QString &path, int questions)
{
    for (const QString &python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(python, {QStringLiteral(TESSARY_BENCH_DIR "/make_bench_xls.py"), path, QString::number(questions)});
        if (p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
    }
    return false;
}

// The best times of a reading and of its floor, run in turns so that whatever else the machine
// does weighs on both alike.
std::pair<double, double> bestOf(const std::function<void()> &reading, const std::function<void()> &floor)
{
    double bestReading = 1e300;
    double bestFloor = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        for (const auto &[run, best] : {std::pair{&reading, &bestReading}, std::pair{&floor, &bestFloor}}) {
            QElapsedTimer t;
            t.start();
            (*run)();
            *best = std::min(*best, double(t.nsecsElapsed()) / 1e6);
        }
    }
    return {bestReading, bestFloor};
}

// The reading the import does: open, then every preview row.
class CountingTarget : public PreviewTarget
{
public:
    int insertRow() override { return rows++; }
    void setCellText(int, int, QString text) override { chars += text.size(); }
    int rows = 0;
    qint64 chars = 0;
};

int readPreviewRows(const QString &path)
{
    Workbook workbook;
    if (!workbook.open(path))
        return -1;
    CountingTarget target;
    readPreview(workbook, target);
    return target.rows;
}

// Inflates a part whole, as the reader does.
QByteArray inflate(zip_t *zip, const char *name)
{
    const zip_int64_t index = zip_name_locate(zip, name, 0);
    zip_stat_t st;
    if (index < 0 || zip_stat_index(zip, zip_uint64_t(index), 0, &st) != 0)
        return QByteArray();
    QByteArray out(qsizetype(st.size), Qt::Uninitialized);
    zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(index), 0);
    const zip_int64_t got = file ? zip_fread(file, out.data(), st.size) : -1;
    if (file)
        zip_fclose(file);
    return got == zip_int64_t(st.size) ? out : QByteArray();
}

// The texts of the shared-string table, phonetic runs left out.
std::vector<QString> sharedStrings(const QByteArray &part)
{
    std::vector<QString> strings;
    QXmlStreamReader xml(part);
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"si")
                text.clear();
            else if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText();
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == u"si")
                strings.push_back(text);
            else if (xml.name() == u"rPh")
                --phonetic;
        }
    }
    return strings;
}

// The column number of a cell reference such as "AB12" (1 for A).
int columnOf(QStringView ref)
{
    int column = 0;
    for (const QChar c : ref) {
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c.unicode() - u'A' + 1);
    }
    return column;
}

// The texts of every cell of columns A and B of a worksheet, shared strings looked up.
std::vector<QString> columnTexts(const QByteArray &part, const std::vector<QString> &shared)
{
    std::vector<QString> texts;
    QXmlStreamReader xml(part);
    int column = 0;
    bool sharedValue = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name == u"row") {
            column = 0;
        } else if (name == u"c") {
            const QXmlStreamAttributes attributes = xml.attributes();
            const QStringView ref = attributes.value(QLatin1String("r"));
            column = ref.isEmpty() ? column + 1 : columnOf(ref);
            sharedValue = attributes.value(QLatin1String("t")) == u"s";
        } else if (column == 1 || column == 2) {
            if (name == u"v") {
                const QString value = xml.readElementText();
                if (sharedValue) {
                    bool ok = false;
                    const qsizetype index = value.toLongLong(&ok);
                    texts.push_back(ok && index >= 0 && std::size_t(index) < shared.size() ? shared[std::size_t(index)] : QString());
                } else {
                    texts.push_back(value);
                }
            } else if (name == u"t") { // an inline string
                texts.push_back(xml.readElementText());
            }
        }
    }
    return texts;
}

long xlsxFloor(const QString &path)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return -1;
    const std::vector<QString> shared = sharedStrings(inflate(zip, "xl/sharedStrings.xml"));
    const std::vector<QString> texts = columnTexts(inflate(zip, "xl/worksheets/sheet1.xml"), shared);
    zip_discard(zip);
    return long(texts.size());
}

long xlsFloor(const QString &path)
{
    const void *handle = nullptr;
    long cells = 0;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) == FREEXL_OK
        && freexl_select_active_worksheet(handle, 0) == FREEXL_OK) {
        unsigned int rows = 0;
        unsigned short columns = 0;
        freexl_worksheet_dimensions(handle, &rows, &columns);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < 2 && c < columns; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(handle, r, c, &value) == FREEXL_OK && value.type != FREEXL_CELL_NULL)
                    ++cells;
            }
        }
    } else {
        cells = -1;
    }
    freexl_close(handle);
    return cells;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_reader WORKDIR\n");
        return 2;
    }
    const QDir work(QString::fromLocal8Bit(argv[1]));

    const QString xlsx = work.filePath(QStringLiteral("bench_reader_100k.xlsx"));
    if (!bench::writeBankWorkbook(xlsx, 100000)) {
        std::fprintf(stderr, "bench_reader: could not write %s\n", qPrintable(xlsx));
        return 1;
    }
    int rows = 0;
    long cells = 0;
    const auto [read, floor] = bestOf([&] { rows = readPreviewRows(xlsx); }, [&] { cells = xlsxFloor(xlsx); });
    // A heading row of two cells, then three cells for each question.
    if (rows != 200000 || cells != 2 + 3 * 100000) {
        std::fprintf(stderr, "bench_reader: read %d preview rows and %ld cells from the .xlsx\n", rows, cells);
        return 1;
    }
    bench::print("import.read_xlsx_100k_ms", read, "ms");
    bench::print("floor.xlsx_100k_ms", floor, "ms");
    bench::print("ratio.read_xlsx_100k", read / floor, "x", 2);

    const QString xls = work.filePath(QStringLiteral("bench_reader_30k.xls"));
    if (!writeXls(xls, 30000)) {
        std::fprintf(stderr, "bench_reader: no .xls figures (make_bench_xls.py needs python3-xlwt)\n");
        return 0;
    }
    const auto [readXls, floorXls] = bestOf([&] { rows = readPreviewRows(xls); }, [&] { cells = xlsFloor(xls); });
    if (rows != 60000 || cells <= 0) {
        std::fprintf(stderr, "bench_reader: read %d preview rows and %ld cells from the .xls\n", rows, cells);
        return 1;
    }
    bench::print("import.read_xls_30k_ms", readXls, "ms");
    bench::print("floor.xls_30k_ms", floorXls, "ms");
    bench::print("ratio.read_xls_30k", readXls / floorXls, "x", 2);
    return 0;
}
