#include "workbook.h"

#include "biffreader.h"
#include "codec.h"
#include "compoundfile.h"
#include "csvreader.h"
#include "sheetcells.h"
#include "xlsxreader.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A binary workbook is read whole into memory; no real one comes near this size.
constexpr qint64 kMaxBinaryBytes = qint64(512) << 20;

bool isZip(const QByteArray &head)
{
    return head.size() >= 4 && head.startsWith("PK")
           && ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6) || (head[2] == 7 && head[3] == 8));
}

// Opens the file for reading only when it is a regular file. A FIFO would hold the open until
// some writer came (for good, as a rule), and neither it nor a device or a folder is a workbook.
WorkbookError openRegularFile(const QString &path, QFile &file)
{
    if (path.isEmpty())
        return WorkbookError::NotFound;
#ifdef Q_OS_UNIX
    // Opened without waiting and checked on what was opened, so nothing can swap the file between.
    const int fd = ::open(text::cFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? WorkbookError::NotFound : WorkbookError::Unreadable;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return WorkbookError::Unreadable;
    }
    return WorkbookError::None;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return WorkbookError::NotFound;
    if (!info.isFile())
        return WorkbookError::Unreadable;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly) ? WorkbookError::None : WorkbookError::Unreadable;
#endif
}

WorkbookError readFile(const QString &path, wb::SheetCells &cells)
{
    QFile file;
    const WorkbookError opened = openRegularFile(path, file);
    if (opened != WorkbookError::None)
        return opened;
    // The format is told by the first bytes: names and extensions are often wrong.
    const QByteArray head = file.peek(8);
    if (isZip(head)) {
#ifdef Q_OS_UNIX
        return wb::readXlsxDescriptor(::dup(file.handle()), cells);
#else
        file.close();
        return wb::readXlsxFile(path, cells);
#endif
    }
    const bool binary = wb::CompoundFile::hasSignature(head) || wb::hasBiffSignature(head);
    // A text is read as comma-separated only when its name says so: any other file that is no
    // workbook is damaged, as before.
    const bool csv = !binary && path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    if (!binary && !csv)
        return WorkbookError::Damaged;
    const qint64 size = file.size();
    if (size > kMaxBinaryBytes)
        return WorkbookError::TooLarge;
    auto read = [&](QByteArrayView bytes) {
        if (!csv)
            return wb::readXls(bytes, cells);
        const WorkbookError error = wb::readCsv(bytes, cells);
        cells.nameUnnamedSheets(QFileInfo(path).completeBaseName());
        return error;
    };
    if (size == 0)
        return read(QByteArrayView());
    if (const uchar *mapped = file.map(0, size))
        return read(QByteArrayView(reinterpret_cast<const char *>(mapped), size));
    const QByteArray bytes = file.readAll();
    if (bytes.size() != size)
        return WorkbookError::Unreadable;
    return read(bytes);
}

} // namespace

struct Workbook::Data {
    WorkbookError error = WorkbookError::None;
    bool open = false;
    wb::SheetCells cells;
};

Workbook::Workbook() : d(std::make_unique<Data>()) {}
Workbook::~Workbook() = default;

bool Workbook::open(const QString &path)
{
    close();
    const WorkbookError error = readFile(path, d->cells);
    if (error != WorkbookError::None) {
        d->cells.clear(); // a failed reading leaves nothing half read
        d->error = error;
        return false;
    }
    d->open = true;
    return true;
}

void Workbook::close()
{
    d->open = false;
    d->cells.clear();
    d->error = WorkbookError::None;
}

bool Workbook::isOpen() const { return d->open; }
WorkbookError Workbook::error() const { return d->error; }

QString Workbook::errorText() const { return errorText(d->error); }

QString Workbook::errorText(WorkbookError error)
{
    switch (error) {
    case WorkbookError::None:
        return QString();
    case WorkbookError::NotFound:
        return QStringLiteral("文件不存在");
    case WorkbookError::Damaged:
        return QStringLiteral("文件已损坏或不是Excel工作簿");
    case WorkbookError::Encrypted:
        return QStringLiteral("工作簿已加密");
    case WorkbookError::TooLarge:
        return QStringLiteral("工作簿过大，超出可读取的范围");
    case WorkbookError::Unreadable:
        return QStringLiteral("文件无法读取");
    case WorkbookError::UnknownEncoding:
        return QStringLiteral("无法识别文件的文字编码（请存为UTF-8或GB18030编码的CSV文件）");
    }
    return QString();
}

QString Workbook::cellText(QStringView reference) const
{
    // Letters for the column, then digits for the row; '$' marks are allowed.
    qsizetype i = 0;
    auto skipDollar = [&] {
        if (i < reference.size() && reference[i] == u'$')
            ++i;
    };
    skipDollar();
    int column = 0;
    const qsizetype lettersStart = i;
    while (i < reference.size() && i - lettersStart < 3) {
        const char16_t c = reference[i].unicode();
        if (c >= u'a' && c <= u'z')
            column = column * 26 + (c - u'a' + 1);
        else if (c >= u'A' && c <= u'Z')
            column = column * 26 + (c - u'A' + 1);
        else
            break;
        ++i;
    }
    if (i == lettersStart)
        return QString();
    skipDollar();
    long long row = 0;
    const qsizetype digitsStart = i;
    while (i < reference.size() && reference[i] >= u'0' && reference[i] <= u'9' && i - digitsStart < 8) {
        row = row * 10 + (reference[i].unicode() - u'0');
        ++i;
    }
    if (i == digitsStart || i != reference.size() || row < 1 || row > wb::kMaxSheetRow)
        return QString();
    return cell(int(row), column);
}

QString Workbook::cell(int row, int column) const
{
    if (!d->open)
        return QString();
    return d->cells.text(row, column);
}

int Workbook::lastRow() const { return d->open ? d->cells.lastRow() : 0; }

int Workbook::sheetCount() const { return d->open ? d->cells.sheetCount() : 0; }

QString Workbook::sheetName(int sheet) const { return d->open ? d->cells.sheetName(sheet) : QString(); }

int Workbook::sheetLastRow(int sheet) const { return d->open ? d->cells.sheetLastRow(sheet) : 0; }

int Workbook::sheetLastColumn(int sheet) const { return d->open ? d->cells.sheetLastColumn(sheet) : 0; }

QString Workbook::shownText(int sheet, int row, int column) const
{
    return d->open ? d->cells.shownText(sheet, row, column) : QString();
}

void Workbook::releaseSheet(int sheet)
{
    if (d->open)
        d->cells.releaseSheet(sheet);
}

void Workbook::shownTextInto(int sheet, int row, int column, QString &into) const
{
    if (d->open)
        d->cells.shownTextInto(sheet, row, column, into);
    else
        into.resize(0);
}
