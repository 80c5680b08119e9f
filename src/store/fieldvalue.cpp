/*
 * Converts a field value, held as a 32-bit integer or a text, into an integer, a real or a text,
 * and builds the fixed definition list of the five fields every bank holds.
 */
#include "fieldvalue.h"

#include "textrules.h"

qint32 FieldValue::toInt() const
{
    if (const auto *i = std::get_if<qint32>(&m_value))
        return *i;
    return text::toInteger(std::get<QString>(m_value));
}

double FieldValue::toReal() const
{
    if (const auto *i = std::get_if<qint32>(&m_value))
        return double(*i);
    return text::toReal(std::get<QString>(m_value));
}

QString FieldValue::toText() const
{
    if (const auto *i = std::get_if<qint32>(&m_value))
        return QString::number(*i);
    return std::get<QString>(m_value);
}

const QList<FieldDef> &bankSchema()
{
    // Built once, on the first call; every caller gets a reference to this same list.
    static const QList<FieldDef> schema{
        {QString::fromUtf16(bankfield::id), FieldType::Integer, 0},
        {QString::fromUtf16(bankfield::stem), FieldType::Text, 512},
        {QString::fromUtf16(bankfield::options), FieldType::Text, 300},
        {QString::fromUtf16(bankfield::answer), FieldType::Text, 6},
        {QString::fromUtf16(bankfield::wrongCount), FieldType::Integer, 0},
    };
    return schema;
}
