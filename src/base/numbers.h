#pragma once

#include <QString>

// Number texts every report uses.
namespace zpx {

// Leading-number parsing: blanks skipped, then an optional sign, digits, a decimal
// point and an exponent; the rest ignored. "12abc" -> 12, "" -> 0, " 2.5x" -> 2.5.
double Val(const QString& text);

// Shortest form with up to 15 significant digits: no thousands separators, no
// trailing zeros ("12.5", "-3", "0.1").
QString plainNumber(double value);

// Formats with a pattern of the "#,##0" family: "," turns on thousands separators,
// the digits after "." give the decimals ("0.00" two, "#,##0" none). Halves round
// away from zero on the decimal value (2.5 -> 3, -2.5 -> -3, 2.675 -> 2.68 at two).
QString formatNumber(double value, const QString& pattern);
inline QString formatAmount(double value) {
    return formatNumber(value, QStringLiteral("#,##0"));
}

// Share in per cent: floor(part * 10000 / whole + 0.5) / 100, 0 when whole is 0.
double shareRate(double part, double whole);
// The share as written in reports: plain number + "%".
QString shareText(double part, double whole);

} // namespace zpx
