#pragma once
// Conversion between QString and the byte encodings the program's files use: GB18030 for the
// profile files and the byte counts of bank texts, a workbook's code page for old .xls files, an
// XML declaration's encoding. Qt names these through ICU; a Qt built without ICU (the Windows
// build) knows only the Unicode encodings and Latin-1, so there the system's code pages convert.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringConverter>
#include <QStringView>

namespace text {

class Codec {
public:
    // An encoding by name ("GB18030", "GBK", "windows-1252", "Big5", ...).
    explicit Codec(const char *name, QStringConverter::Flags flags = QStringConverter::Flag::Default);

    bool isValid() const;
    QString decode(QByteArrayView bytes);
    QByteArray encode(QStringView s);

private:
    QStringDecoder m_decoder;
    QStringEncoder m_encoder;
    unsigned m_codePage = 0; // Windows: the system code page doing the work when Qt has none
};

// UTF-8 bytes as a QString that takes no more memory than its text, read as QString::fromUtf8
// reads them (a leading byte order mark dropped, a bad byte read as U+FFFD). fromUtf8 sets a character aside for
// every byte, three times what a Chinese text needs, and a text that is kept (the cells of a
// workbook of a hundred thousand questions, shown in the import preview) would keep that room.
QString keptUtf8Text(QByteArrayView utf8);
// The same text decoded into `into`, whose room is reused when it has enough and holds no other
// text's: for texts read one after another and dropped, such as a row's cells being looked at.
void utf8TextInto(QByteArrayView utf8, QString &into);

// Writes the UTF-8 of s, as QString::toUtf8 gives it, at `out`, which has room for three bytes a
// unit; returns the end: many texts go into one buffer without a byte array apiece. Text without
// surrogates (nearly every text a bank holds) is encoded by a loop of its own; other text goes
// through toUtf8.
char *utf8Into(QStringView s, char *out);

// The name to hand SQLite, libzip and other C libraries for path: UTF-8 everywhere. They turn it
// into a wide-character name on Windows themselves; the ANSI code page of the toolkit's own
// encoding there cannot hold a Chinese user, bank or folder name. On Unix the file system's names
// are these UTF-8 bytes too, so the POSIX calls take the same name.
inline QByteArray cFileName(const QString &path) { return path.toUtf8(); }

} // namespace text
