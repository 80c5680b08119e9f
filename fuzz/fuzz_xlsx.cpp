// libFuzzer target: the .xlsx reader. An input starting with "PK" is read as a zip archive;
// any other input is a package given part by part, so that mutations reach the XML without
// having to keep zip checksums right:
//   \x01<part name>\n<part bytes>\x01<part name>\n<part bytes>...
#include "sheetcells.h"
#include "touchcells.h"
#include "xlsxreader.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace {

class MemoryParts : public wb::PartSource
{
public:
    explicit MemoryParts(const QByteArray &input)
    {
        for (const QByteArray &piece : input.split('\x01')) {
            const qsizetype newline = piece.indexOf('\n');
            if (newline < 0)
                continue;
            const std::string name = wb::normalizePartName(piece.left(newline).toStdString());
            m_parts.emplace(name, piece.mid(newline + 1));
        }
    }
    wb::PartStatus open(const std::string &name, std::unique_ptr<wb::PartStream> &stream) override
    {
        const auto it = m_parts.find(name);
        if (it == m_parts.end())
            return wb::PartStatus::Missing;
        stream = wb::memoryStream(it->second);
        return wb::PartStatus::Ok;
    }

private:
    std::map<std::string, QByteArray> m_parts;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    wb::SheetCells cells;
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        // Smaller limits than the program's keep each run quick and the memory low.
        wb::readXlsxBytes(input, cells, {qint64(8) << 20, qint64(16) << 20});
    } else {
        MemoryParts parts(input);
        wb::readPackage(parts, cells);
    }
    touchCells(cells);
    return 0;
}
