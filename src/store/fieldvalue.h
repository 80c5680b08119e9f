#pragma once
#include <QList>
#include <QString>

#include <variant>

enum class FieldType { Integer, Text };

// One field of a bank: its name, its type and, for a text field, its length in bytes.
struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int textBytes = 0;
};

// A value read from or written to a field: a 32-bit integer or a text.
class FieldValue
{
public:
    FieldValue() : m_value(qint32(0)) {}
    FieldValue(qint32 v) : m_value(v) {}
    FieldValue(const QString &s) : m_value(s) {}
    FieldValue(const char16_t *s) : m_value(QString::fromUtf16(s)) {}

    bool isInteger() const { return std::holds_alternative<qint32>(m_value); }
    bool isText() const { return !isInteger(); }

    // The integer, or the leading whole number of a text.
    qint32 toInt() const;
    // The value as a real number (a text's leading number).
    double toReal() const;
    // The text, or the integer in decimal.
    QString toText() const;

    bool operator==(const FieldValue &o) const = default;

private:
    std::variant<qint32, QString> m_value;
};

// The five fields every bank has, in this order.
namespace bankfield {
inline constexpr char16_t id[] = u"ID";
inline constexpr char16_t stem[] = u"题目";
inline constexpr char16_t options[] = u"选项";
inline constexpr char16_t answer[] = u"答案";
inline constexpr char16_t wrongCount[] = u"错误次数";
} // namespace bankfield

// "ID" integer, "题目" 512 bytes, "选项" 300 bytes, "答案" 6 bytes, "错误次数" integer.
const QList<FieldDef> &bankSchema();
