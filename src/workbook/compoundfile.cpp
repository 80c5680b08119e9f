/*
 * Reads a compound file container held in memory. open checks the header, collects the sector
 * numbers of the chain table from the header and its extension sectors, loads that table, then the
 * directory entries, the mini stream and the mini stream's own chain table. readStream finds a
 * top-level entry by walking the root's child tree. It then copies the entry's bytes either by
 * following regular sectors through the chain table or, for streams under the header's cutoff, by
 * taking 64-byte pieces of the mini stream. Every walk goes through chain, which is bounded by a
 * sector count so that loops and stray indexes end in failure.
 */
#include "compoundfile.h"

#include "bytes.h"

#include <cstring>

namespace wb {

namespace {

constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kLastRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

} // namespace

bool CompoundFile::hasSignature(QByteArrayView bytes)
{
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

// Sector n lies at (n + 1) times the sector size, because the header takes the first sector-sized
// block; with 512-byte sectors, sector 3 starts at byte 2048. A sector that runs past the end of
// the file gives null, even when m_sectorCount counts it.
const std::uint8_t *CompoundFile::sector(std::uint32_t index) const
{
    const qint64 offset = (qint64(index) + 1) * m_sectorSize;
    if (index >= m_sectorCount || offset + m_sectorSize > m_bytes.size())
        return nullptr;
    return reinterpret_cast<const std::uint8_t *>(m_bytes.data()) + offset;
}

// Follows table from start to the end-of-chain mark and collects the sectors in order; a start
// that is already that mark gives an empty chain and true.
bool CompoundFile::chain(std::uint32_t start, const std::vector<std::uint32_t> &table, std::uint32_t limit,
                         std::vector<std::uint32_t> &sectors) const
{
    // limit: the number of sectors there are; a longer chain must have gone round in a loop.
    sectors.clear();
    std::uint32_t s = start;
    while (s != kEndOfChain) {
        // A free or other special value fails the test against limit, as does any index the table
        // doesn't cover.
        if (s >= limit || s >= table.size() || sectors.size() >= limit)
            return false;
        sectors.push_back(s);
        s = table[s];
    }
    return true;
}

bool CompoundFile::open(QByteArrayView bytes)
{
    m_bytes = bytes;
    m_fat.clear();
    m_miniFat.clear();
    m_miniStream.clear();
    m_entries.clear();
    // 512 bytes hold the whole fixed header read below; the 109 table entries end at 0x4C + 436 =
    // 0x200.
    if (bytes.size() < 512 || !hasSignature(bytes))
        return false;
    const auto *h = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const std::uint16_t major = le16(h + 0x1A);
    const std::uint16_t sectorShift = le16(h + 0x1E);
    // Only 512- and 4096-byte sectors are accepted, and the shift at 0x20 must give the 64-byte
    // pieces that readStream cuts the mini stream into.
    if ((sectorShift != 9 && sectorShift != 12) || le16(h + 0x20) != 6)
        return false;
    m_sectorSize = 1u << sectorShift;
    const qint64 body = bytes.size() - m_sectorSize;
    if (body <= 0)
        return false;
    // Counts sectors that begin in the file, a partial last one included: a 5220-byte file with
    // 512-byte sectors has a 4708-byte body, and (4708 + 511) / 512 = 10 sectors.
    m_sectorCount = std::uint32_t(std::min<qint64>((body + m_sectorSize - 1) / m_sectorSize, kLastRegularSector));
    const std::uint32_t firstDirectory = le32(h + 0x30);
    m_miniCutoff = le32(h + 0x38);
    const std::uint32_t firstMiniFat = le32(h + 0x3C);
    const std::uint32_t firstDifat = le32(h + 0x44);
    const std::uint32_t difatCount = le32(h + 0x48);
    const std::uint32_t perSector = m_sectorSize / 4;

    // The sector numbers of the chain table: 109 in the header, the rest in a chain of their own.
    std::vector<std::uint32_t> fatSectors;
    for (int i = 0; i < 109; ++i) {
        const std::uint32_t s = le32(h + 0x4C + 4 * i);
        if (s != kFreeSector)
            fatSectors.push_back(s);
    }
    std::uint32_t difat = firstDifat;
    // Each extension sector holds perSector - 1 table sector numbers, and its last slot names the
    // next extension sector. The walk stops at any special value, and the test of k against the
    // sector count ends a looping chain.
    for (std::uint32_t k = 0; k < difatCount && difat <= kLastRegularSector; ++k) {
        const std::uint8_t *d = sector(difat);
        if (!d || k >= m_sectorCount)
            return false;
        for (std::uint32_t i = 0; i + 1 < perSector; ++i) {
            const std::uint32_t s = le32(d + 4 * i);
            if (s != kFreeSector)
                fatSectors.push_back(s);
        }
        difat = le32(d + 4 * (perSector - 1));
    }
    // The table can't occupy more sectors than the file has.
    if (fatSectors.empty() || fatSectors.size() > m_sectorCount)
        return false;
    // Each table sector gives perSector entries, 128 for 512-byte sectors.
    m_fat.reserve(fatSectors.size() * perSector);
    for (const std::uint32_t s : fatSectors) {
        const std::uint8_t *f = sector(s);
        if (!f)
            return false;
        for (std::uint32_t i = 0; i < perSector; ++i)
            m_fat.push_back(le32(f + 4 * i));
    }

    // The directory.
    // A workbook's directory holds a handful of entries; a huge one is no workbook's.
    constexpr std::size_t kMaxDirectorySectors = 16384;
    std::vector<std::uint32_t> sectors;
    if (!chain(firstDirectory, m_fat, m_sectorCount, sectors) || sectors.empty()
        || sectors.size() > kMaxDirectorySectors)
        return false;
    for (const std::uint32_t s : sectors) {
        const std::uint8_t *d = sector(s);
        if (!d)
            return false;
        // Entries are 128 bytes each, four to a 512-byte sector.
        for (std::uint32_t off = 0; off + 128 <= m_sectorSize; off += 128) {
            const std::uint8_t *e = d + off;
            Entry entry;
            // The stored length counts bytes with the terminator and is capped at 64, which is 32
            // UTF-16 units; the name also ends at its first NUL.
            const std::uint16_t nameBytes = std::min<std::uint16_t>(le16(e + 0x40), 64);
            QString name;
            for (std::uint16_t i = 0; i + 1 < nameBytes; i += 2) {
                const char16_t c = le16(e + i);
                if (c == 0)
                    break;
                name.append(QChar(c));
            }
            entry.name = name;
            entry.type = e[0x42];
            entry.left = le32(e + 0x44);
            entry.right = le32(e + 0x48);
            entry.child = le32(e + 0x4C);
            entry.start = le32(e + 0x74);
            // Version 4 keeps a 64-bit size; older versions use the low 32 bits only.
            entry.size = major >= 4 ? (std::uint64_t(le32(e + 0x78)) | (std::uint64_t(le32(e + 0x7C)) << 32)) : le32(e + 0x78);
            m_entries.push_back(entry);
        }
    }
    // The first entry must be the root, which findTopLevel and the mini stream depend on.
    if (m_entries.empty() || m_entries.front().type != 5)
        return false;

    // The mini stream (held by the root entry) and its chain table, for the small streams.
    const Entry &root = m_entries.front();
    // The mini stream is a regular chain starting at the root's start sector, with the root's
    // size.
    if (root.size > 0 && !readRegular(root.start, root.size, m_miniStream))
        return false;
    // A start that is the end or free mark means the file has no mini stream table.
    if (firstMiniFat != kEndOfChain && firstMiniFat != kFreeSector) {
        if (!chain(firstMiniFat, m_fat, m_sectorCount, sectors))
            return false;
        for (const std::uint32_t s : sectors) {
            const std::uint8_t *f = sector(s);
            if (!f)
                return false;
            for (std::uint32_t i = 0; i < perSector; ++i)
                m_miniFat.push_back(le32(f + 4 * i));
        }
    }
    return true;
}

// Copies a regular chain into out. The size is clamped first to all sectors' bytes and then to
// what the chain holds: a stated 3000 bytes over a 2-sector chain of 512-byte sectors gives 1024.
bool CompoundFile::readRegular(std::uint32_t start, std::uint64_t size, QByteArray &out) const
{
    // No stream can be larger than the file that holds it.
    const std::uint64_t available = std::uint64_t(m_sectorCount) * m_sectorSize;
    if (size > available)
        size = available;
    std::vector<std::uint32_t> sectors;
    if (!chain(start, m_fat, m_sectorCount, sectors))
        return false;
    const std::uint64_t held = std::uint64_t(sectors.size()) * m_sectorSize;
    if (held < size)
        size = held; // a stated size past its chain: what the chain holds
    out.resize(qsizetype(size));
    std::uint64_t done = 0;
    for (const std::uint32_t s : sectors) {
        if (done >= size)
            break;
        const std::uint64_t n = std::min<std::uint64_t>(m_sectorSize, size - done);
        const qint64 offset = (qint64(s) + 1) * m_sectorSize;
        // The last sector of a file may be cut short; its missing bytes read as zero.
        const qint64 inFile = std::max<qint64>(0, std::min<qint64>(qint64(n), m_bytes.size() - offset));
        if (inFile > 0)
            std::memcpy(out.data() + done, m_bytes.data() + offset, std::size_t(inFile));
        if (qint64(n) > inFile)
            std::memset(out.data() + done + inFile, 0, std::size_t(qint64(n) - inFile));
        done += n;
    }
    return true;
}

// Walks the root's child tree with an explicit stack; seen lets each entry be visited once, so a
// link back into the tree cannot loop. Children of storages are not searched, and the first match
// met wins.
int CompoundFile::findTopLevel(const QString &name) const
{
    if (m_entries.empty())
        return -1;
    // The root's children form a tree through their left and right links.
    std::vector<bool> seen(m_entries.size(), false);
    std::vector<std::uint32_t> pending{m_entries.front().child};
    while (!pending.empty()) {
        const std::uint32_t i = pending.back();
        pending.pop_back();
        if (i == kNoEntry || i >= m_entries.size() || seen[i])
            continue;
        seen[i] = true;
        const Entry &e = m_entries[i];
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
        pending.push_back(e.left);
        pending.push_back(e.right);
    }
    return -1;
}

bool CompoundFile::hasStream(const QString &name) const
{
    const int i = findTopLevel(name);
    return i >= 0 && m_entries[std::size_t(i)].type == 2;
}

bool CompoundFile::readStream(const QString &name, QByteArray &out) const
{
    out.clear();
    const int i = findTopLevel(name);
    if (i < 0 || m_entries[std::size_t(i)].type != 2)
        return false;
    const Entry &e = m_entries[std::size_t(i)];
    // Streams at or above the header's cutoff use regular sectors; smaller ones use the mini
    // stream.
    if (e.size >= m_miniCutoff)
        return readRegular(e.start, e.size, out);

    // A small stream lives in 64-byte pieces of the mini stream.
    const std::uint32_t miniCount = std::uint32_t(m_miniStream.size() / kMiniSectorSize);
    std::vector<std::uint32_t> pieces;
    if (!chain(e.start, m_miniFat, miniCount, pieces))
        return false;
    // A chain shorter than the stated size gives only what its pieces hold.
    const std::uint64_t size = std::min<std::uint64_t>(e.size, std::uint64_t(pieces.size()) * kMiniSectorSize);
    out.resize(qsizetype(size));
    std::uint64_t done = 0;
    for (const std::uint32_t p : pieces) {
        if (done >= size)
            break;
        const std::uint64_t n = std::min<std::uint64_t>(kMiniSectorSize, size - done);
        std::memcpy(out.data() + done, m_miniStream.constData() + qsizetype(p) * kMiniSectorSize, std::size_t(n));
        done += n;
    }
    return true;
}

} // namespace wb
