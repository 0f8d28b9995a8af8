#pragma once

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <vector>

namespace zpx {

// A forward-only result set positioned on its first row when opened. Values are
// read by column name (without regard to case) as text, NULL reading as "";
// numbers are the leading-number value of that text, "" counting as 0.
//
//   for (Recordset rs = gCNT->query(sql); !rs.atEnd(); rs.moveNext())
//       total += rs.number("Qty");
class Recordset {
public:
    explicit Recordset(QSqlQuery&& query); // throws DbError when the first fetch fails
    Recordset(Recordset&&) noexcept = default;
    Recordset& operator=(Recordset&&) noexcept = default;

    bool atEnd() const { return m_atEnd; }
    void moveNext();

    int fieldCount() const;
    QString fieldName(int index) const;

    QString text(const QString& column) const;
    QString text(int index) const;
    double number(const QString& column) const;
    double number(int index) const;
    bool isNull(const QString& column) const;

    // The text form of one database value: NULL as "", dates as "YYYY/MM/DD"
    // (with " HH:MM:SS" when there is a time), numbers without binary noise or
    // trailing zeros.
    static QString valueText(const QVariant& value);

private:
    int indexOf(const QString& column) const; // throws when the column is missing
    void fetch();

    QSqlQuery m_query;
    // The columns, read once: the query hands out a fresh copy of them on every ask,
    // and reading a value by name asks for every value.
    QSqlRecord m_record;
    std::vector<bool> m_fixedWidth; // by column: fixed-width text, read without its padding
    bool m_atEnd = true;
};

} // namespace zpx
