#include "nativepath.h"

namespace text {

QString nativePath(const QString &path, PathStyle style)
{
    if (style == PathStyle::Slashes)
        return path;
    QString native = path;
    native.replace(u'/', u'\\');
    return native;
}

QStringList storedPathSpellings(const QString &path, PathStyle style)
{
    const QString written = nativePath(path, style);
    if (style == PathStyle::Slashes)
        return {written};
    QString slashes = written;
    slashes.replace(u'\\', u'/');
    return slashes == written ? QStringList{written} : QStringList{written, slashes};
}

} // namespace text
