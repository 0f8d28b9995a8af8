/*
 * Wraps a forward-reading query for row-by-row reading. The constructor captures the column
 * record, marks the fixed-width text columns for the driver in use and fetches the first row, so
 * atEnd is valid at once. moveNext advances; text turns the current value into display text with
 * fixed date and number formats; number parses that text with Val. Reading a field when no row is
 * current fails with 3021, and an unknown column name fails with 3265.
 */
#include "recordset.h"

#include "base/numbers.h"
#include "db_error.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace zpx {

namespace {

// Exact decimal text without trailing zeros ("12.5000" -> "12.5", "3.000" -> "3").
QString trimDecimalText(QString s) {
    // Text in exponent form or without a decimal point is returned unchanged, e.g. "1.50E+3" or
    // "120".
    if (!s.contains(u'.') || s.contains(u'e') || s.contains(u'E'))
        return s;
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    // Catches a negative zero, e.g. "-0.000" becomes "-0." then "-0", and ends as "0".
    if (s == u"-0")
        s = QStringLiteral("0");
    return s;
}

// The type codes of fixed-width text (char(n)) as the drivers report them:
// PostgreSQL's bpchar, and ODBC's SQL_CHAR and SQL_WCHAR.
constexpr int kPostgresBpchar = 1042;
constexpr int kOdbcChar = 1;
constexpr int kOdbcWideChar = -8;

// The field must be string-typed. Under ODBC the SQL type code decides; otherwise only
// PostgreSQL's bpchar counts, so other drivers are never trimmed.
bool isFixedWidthText(const QSqlField& field, QSqlDriver::DbmsType dbms, bool odbc) {
    if (field.metaType().id() != QMetaType::QString)
        return false;
    if (odbc)
        return field.typeID() == kOdbcChar || field.typeID() == kOdbcWideChar;
    return dbms == QSqlDriver::PostgreSQL && field.typeID() == kPostgresBpchar;
}

QString withoutPadding(QString text) {
    // Only trailing blanks are removed, and leading ones stay.
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

} // namespace

Recordset::Recordset(QSqlQuery&& query)
    : m_query(std::move(query))
    , m_record(m_query.record()) {
    const QSqlDriver* driver = m_query.driver();
    // ODBC is recognised by the driver's class name. Without a driver, neither ODBC nor a known
    // DBMS applies, so no column is marked.
    const bool odbc = driver && qstrcmp(driver->metaObject()->className(), "QODBCDriver") == 0;
    const QSqlDriver::DbmsType dbms = driver ? driver->dbmsType() : QSqlDriver::UnknownDbms;
    m_fixedWidth.reserve(static_cast<std::size_t>(m_record.count()));
    for (int i = 0; i < m_record.count(); ++i)
        m_fixedWidth.push_back(isFixedWidthText(m_record.field(i), dbms, odbc));
    // Fetching at construction makes the first row current, or sets atEnd for an empty result.
    fetch();
}

void Recordset::fetch() {
    m_atEnd = !m_query.next();
    // A next() that stops because of an error throws, so it is not mistaken for the end of the
    // data.
    if (m_atEnd && m_query.lastError().isValid())
        throw DbError::fromSqlError(DbError::kStatementFailed, m_query.lastError());
}

void Recordset::moveNext() {
    // At the end, moveNext does nothing and does not throw.
    if (!m_atEnd)
        fetch();
}

int Recordset::fieldCount() const {
    return m_record.count();
}

QString Recordset::fieldName(int index) const {
    return m_record.fieldName(index);
}

int Recordset::indexOf(const QString& column) const {
    const int index = m_record.indexOf(column); // case-insensitive
    if (index < 0)
        throw DbError(DbError::kNoSuchColumn,
                      QStringLiteral("Item cannot be found in the collection corresponding to "
                                     "the requested name or ordinal: ") +
                          column);
    return index;
}

QString Recordset::valueText(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    // Doubles go through plainNumber, and a date-time at exactly midnight prints as a date alone,
    // the same as a QDate value.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return plainNumber(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.time() == QTime(0, 0, 0) ? dt.toString(QStringLiteral("yyyy/MM/dd"))
                                           : dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    }
    default:
        return value.toString();
    }
}

QString Recordset::text(int index) const {
    if (m_atEnd)
        throw DbError(3021, QStringLiteral("Either BOF or EOF is True, or the current record "
                                           "has been deleted."));
    const QVariant v = m_query.value(index);
    // High-precision drivers hand decimals over as text: keep them exact.
    if (v.typeId() == QMetaType::QString &&
        m_record.field(index).metaType().id() == QMetaType::Double)
        return trimDecimalText(v.toString());
    // A char(n) value comes padded with blanks to its width; the database compares it
    // without them, and so it reads, shows and prints without them.
    if (index >= 0 && index < static_cast<int>(m_fixedWidth.size()) &&
        m_fixedWidth[static_cast<std::size_t>(index)])
        return withoutPadding(valueText(v));
    return valueText(v);
}

QString Recordset::text(const QString& column) const {
    return text(indexOf(column));
}

// Parses the same text the record shows, so trimmed decimals and blank-padded char values reach
// Val as displayed.
double Recordset::number(int index) const {
    return Val(text(index));
}

double Recordset::number(const QString& column) const {
    return Val(text(column));
}

bool Recordset::isNull(const QString& column) const {
    // At the end the value is reported as null without throwing, and the column name is not
    // checked then.
    return m_atEnd || m_query.value(indexOf(column)).isNull();
}

} // namespace zpx
