#pragma once
// Reading the worksheets of an Office Open XML workbook (.xlsx, transitional or strict): the
// package's relationships lead to the workbook part, its sheet list and relationships to the
// worksheets (in workbook order, hidden ones included, chart sheets skipped), its shared strings
// and its styles (which number formats show dates, and how numbers are shown).
#include "sheetcells.h"
#include "workbook.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <string>
#include <string_view>

namespace wb {

// Inflated bytes allowed per part and for all parts of one reading together; past them the
// workbook counts as too large (a zip bomb inflates without end, whatever sizes it states).
struct PackageLimits {
    qint64 partBytes = qint64(256) << 20;
    qint64 packageBytes = qint64(512) << 20;
};

enum class PartStatus { Ok, Missing, Damaged, Encrypted, TooLarge };

// One part's bytes, read piece by piece.
class PartStream
{
public:
    virtual ~PartStream() = default;
    // Reads up to max bytes; got is 0 at the end of the part.
    virtual PartStatus read(char *to, qint64 max, qint64 &got) = 0;
    // The size the part states for itself, or -1.
    virtual qint64 statedSize() const { return -1; }
};

// A stream over bytes in memory.
std::unique_ptr<PartStream> memoryStream(QByteArray bytes);

// Where the parts of a package come from. Two threads may open and read parts at once (the shared
// strings and the worksheets are read side by side), each its own streams.
class PartSource
{
public:
    virtual ~PartSource() = default;
    // Opens the part with this normalised name (see normalizePartName).
    virtual PartStatus open(const std::string &name, std::unique_ptr<PartStream> &stream) = 0;
    // Reads a whole part into out.
    PartStatus read(const std::string &name, QByteArray &out);
    // The reading has failed: streams may end their reading early, as damaged.
    virtual void abandon() {}
};

// A part name as lookups compare it: '\' read as '/', %XX escapes decoded, "." and ".." segments
// resolved, no leading '/', ASCII letters in lower case (package part names ignore case).
std::string normalizePartName(std::string_view name);

// Reads the package's worksheets into cells. The limits count every part read, all sheets together.
WorkbookError readPackage(PartSource &parts, SheetCells &cells);

// The same from a zip archive in a file or in memory (which must outlive the call).
WorkbookError readXlsxFile(const QString &path, SheetCells &cells, const PackageLimits &limits = {});
WorkbookError readXlsxBytes(QByteArrayView bytes, SheetCells &cells, const PackageLimits &limits = {});
// The same from a file already open for reading; the reading takes the descriptor over (and
// closes it), whatever the outcome.
WorkbookError readXlsxDescriptor(int fd, SheetCells &cells, const PackageLimits &limits = {});

// Replaces the _xHHHH_ escapes of a text (how the format stores characters XML cannot carry)
// by their characters, in place; returns the new end.
char *decodeEscapes(char *begin, char *end);

} // namespace wb
