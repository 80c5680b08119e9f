#pragma once
// The compound file container (the "OLE2" format of .xls files, and of encrypted .xlsx files):
// a small file system of sectors, a sector chain table and a directory of named streams. Every
// chain and every index is checked, so a damaged or hostile container ends in a failure, never
// in a loop or a read outside the file.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace wb {

class CompoundFile
{
public:
    // True when the bytes start with the container's signature.
    static bool hasSignature(QByteArrayView bytes);

    // Reads the container's tables; false when they are damaged. The bytes must outlive this object.
    bool open(QByteArrayView bytes);

    // Whether a stream of this name (compared regardless of ASCII letter case) lies at the top level.
    bool hasStream(const QString &name) const;
    // The content of such a stream; false when there is none or its sectors are damaged.
    bool readStream(const QString &name, QByteArray &out) const;

private:
    struct Entry {
        QString name;
        std::uint8_t type = 0; // 1 storage, 2 stream, 5 root
        std::uint32_t left = 0;
        std::uint32_t right = 0;
        std::uint32_t child = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    int findTopLevel(const QString &name) const;
    bool chain(std::uint32_t start, const std::vector<std::uint32_t> &table, std::uint32_t limit,
               std::vector<std::uint32_t> &sectors) const;
    bool readRegular(std::uint32_t start, std::uint64_t size, QByteArray &out) const;
    const std::uint8_t *sector(std::uint32_t index) const;

    QByteArrayView m_bytes;
    std::uint32_t m_sectorSize = 512;
    std::uint32_t m_sectorCount = 0; // sectors that lie (at least partly) in the file
    std::uint32_t m_miniCutoff = 4096;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    QByteArray m_miniStream;
    std::vector<Entry> m_entries;
};

} // namespace wb
