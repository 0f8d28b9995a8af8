/*
 * Parses and formats numbers for reports. Formatting starts at toDecimal, which turns a double
 * into its 15 significant decimal digits and a point position. plainNumber lays those digits out
 * directly. formatNumber passes them to roundDecimal for a fixed count of decimals and to
 * groupThousands for separators. Val is a separate leading-number parser that hands only the
 * accepted prefix to strtod.
 */
#include "numbers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zpx {

namespace {

// Decimal digits and exponent of |value| rounded to 15 significant digits, so that
// binary noise (0.1 + 0.2) never shows and halves are judged on the decimal value.
struct Decimal {
    bool negative = false;
    QByteArray digits; // no leading zeros unless the value is 0
    int pointPos = 0;  // value = 0.digits * 10^pointPos
};

Decimal toDecimal(double value) {
    Decimal d;
    char buf[64];
    // "%.14e" gives one digit, a point and 14 more, e.g. 0.1 + 0.2 -> "3.00000000000000e-01", so
    // noise past 15 digits is rounded away here.
    std::snprintf(buf, sizeof buf, "%.14e", value); // 15 significant digits
    const char* p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    QByteArray mantissa;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            mantissa += *p;
    // For "3.00000000000000e-01": the exponent is -1, the digits shrink to "3" once trailing zeros
    // are chopped, and pointPos is 0, since 0.3 = 0.3 * 10^0.
    const int exp = *p == 'e' ? std::atoi(p + 1) : 0;
    while (mantissa.size() > 1 && mantissa.endsWith('0'))
        mantissa.chop(1);
    d.digits = mantissa;
    d.pointPos = exp + 1;
    // Zero, -0.0 included, is kept as digits "0", not negative, pointPos 1.
    if (d.digits == "0") {
        d.negative = false;
        d.pointPos = 1;
    }
    return d;
}

// Integer part and `decimals` fraction digits, rounded half away from zero.
void roundDecimal(const Decimal& d, int decimals, QByteArray& intPart, QByteArray& fracPart) {
    // All digits as a string with the point at pointPos, padded with zeros.
    QByteArray all = d.digits;
    int point = d.pointPos;
    if (point <= 0) {
        // A value below 1, e.g. 0.05 (digits "5", pointPos -1): two zeros are prepended, giving
        // "005" with the point after the first digit, which reads 0.05.
        all.prepend(QByteArray(-point + 1, '0'));
        point = 1;
    }
    const int needed = point + decimals;
    // One digit past the kept ones is needed to decide the rounding; missing digits count as
    // zeros.
    if (all.size() < needed + 1)
        all.append(QByteArray(needed + 1 - all.size(), '0'));
    // Only the first dropped digit decides: 2.675 (digits "2675", point 1) at two decimals keeps
    // "267", sees '5' and carries to "268".
    const bool roundUp = all.at(needed) >= '5';
    QByteArray kept = all.left(needed);
    if (roundUp) {
        int i = kept.size() - 1;
        // The carry turns trailing nines into zeros; when every digit was 9 a leading 1 is added:
        // 9.99 at one decimal gives "100" with point 2, which reads 10.0.
        while (i >= 0 && kept.at(i) == '9') {
            kept[i] = '0';
            --i;
        }
        if (i >= 0)
            kept[i] = kept.at(i) + 1;
        else {
            kept.prepend('1');
            ++point;
        }
    }
    intPart = kept.left(point);
    fracPart = kept.mid(point);
    // Drops the leading zeros left by the padding, keeping at least one digit.
    while (intPart.size() > 1 && intPart.startsWith('0'))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = "0";
}

QByteArray groupThousands(const QByteArray& digits) {
    QByteArray out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Puts a comma before each digit that starts a group of three counted from the right:
        // "1234567" -> "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += digits.at(i);
    }
    return out;
}

} // namespace

double Val(const QString& text) {
    // Characters outside Latin-1 become '?' here, which ends the number.
    const QByteArray s = text.toLatin1();
    qsizetype i = 0;
    while (i < s.size() &&
           (s.at(i) == ' ' || s.at(i) == '\t' || s.at(i) == '\n' || s.at(i) == '\r'))
        ++i;
    QByteArray num;
    if (i < s.size() && (s.at(i) == '-' || s.at(i) == '+'))
        num += s.at(i++);
    bool digits = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s.at(i)))) {
        num += s.at(i++);
        digits = true;
    }
    if (i < s.size() && s.at(i) == '.') {
        num += s.at(i++);
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s.at(i)))) {
            num += s.at(i++);
            digits = true;
        }
    }
    // With no digit at all, as in "-", "." or "", the result is 0 and strtod is never called.
    if (!digits)
        return 0.0;
    // 'd' and 'D' are taken as exponent letters and rewritten as 'e' for strtod; an exponent
    // without digits, as in "1e", is dropped and the mantissa kept.
    if (i + 1 < s.size() &&
        (s.at(i) == 'e' || s.at(i) == 'E' || s.at(i) == 'd' || s.at(i) == 'D')) {
        qsizetype j = i + 1;
        QByteArray exp = "e";
        if (j < s.size() && (s.at(j) == '-' || s.at(j) == '+'))
            exp += s.at(j++);
        bool expDigits = false;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s.at(j)))) {
            exp += s.at(j++);
            expDigits = true;
        }
        if (expDigits)
            num += exp;
    }
    return std::strtod(num.constData(), nullptr);
}

QString plainNumber(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const Decimal d = toDecimal(value);
    if (d.digits == "0")
        return QStringLiteral("0");
    QByteArray out;
    // Beyond the plain range the E form is used with at least two exponent digits: 1.5e20 has
    // pointPos 21, exponent 20, and gives "1.5E+20".
    if (d.pointPos > 15 || d.pointPos < -14) {
        // Very large or small: scientific form "1.5E+20".
        out = d.digits.left(1);
        if (d.digits.size() > 1)
            out += '.' + d.digits.mid(1);
        const int exp = d.pointPos - 1;
        out += exp < 0 ? "E-" : "E+";
        out += QByteArray::number(std::abs(exp)).rightJustified(2, '0');
    } else if (d.pointPos <= 0) {
        // 0.05 has digits "5" and pointPos -1: "0." + "0" + "5".
        out = "0." + QByteArray(-d.pointPos, '0') + d.digits;
    } else if (d.pointPos >= d.digits.size()) {
        // Integers: 1200 is digits "12" with pointPos 4, so two zeros are appended.
        out = d.digits + QByteArray(d.pointPos - d.digits.size(), '0');
    } else {
        out = d.digits.left(d.pointPos) + '.' + d.digits.mid(d.pointPos);
    }
    if (d.negative)
        out.prepend('-');
    return QString::fromLatin1(out);
}

QString formatNumber(double value, const QString& pattern) {
    if (!std::isfinite(value))
        value = 0;
    // Only the '0' and '#' characters right after the first '.' count as decimals.
    const qsizetype point = pattern.indexOf(u'.');
    int decimals = 0;
    if (point >= 0)
        for (qsizetype i = point + 1;
             i < pattern.size() && (pattern.at(i) == u'0' || pattern.at(i) == u'#'); ++i)
            ++decimals;
    // A ',' counts only when it stands before the point.
    const bool thousands = pattern.left(point < 0 ? pattern.size() : point).contains(u',');
    const Decimal d = toDecimal(value);
    QByteArray intPart, fracPart;
    roundDecimal(d, decimals, intPart, fracPart);
    QByteArray out = thousands ? groupThousands(intPart) : intPart;
    if (decimals > 0)
        out += '.' + fracPart;
    // A negative value that rounds to all zeros, e.g. -0.004 at two decimals, prints without a
    // minus.
    const bool roundsToZero = intPart == "0" && fracPart.count('0') == fracPart.size();
    if (d.negative && !roundsToZero)
        out.prepend('-');
    return QString::fromLatin1(out);
}

double shareRate(double part, double whole) {
    if (whole == 0)
        return 0;
    // Adding 0.5 before the floor rounds to two decimals of a per cent: part 1 of whole 3 gives
    // floor(3333.83) / 100 = 33.33.
    return std::floor(part * 10000.0 / whole + 0.5) / 100.0;
}

QString shareText(double part, double whole) {
    // plainNumber keeps no trailing zeros, so a share of 50 shows as "50%".
    return plainNumber(shareRate(part, whole)) + u'%';
}

} // namespace zpx
