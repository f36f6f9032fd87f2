#include "core/training/numbertext.h"

#include <QLocale>

#include <cmath>

namespace {

// The decimal digits of |value| and the position of the decimal point in them: value = 0.d1d2d3... x
// 10^pointPosition. Taken from the shortest text that reads back as the same double.
struct Digits {
  QString digits; // without leading zeros; empty for 0
  int pointPosition = 0;
};

Digits DigitsOf(double value) {
  const QString text = QString::number(std::fabs(value), 'e', QLocale::FloatingPointShortest);
  // "d.ddde+XX" or "de-XX"
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  QString mantissa = text.left(e);
  const int exponent = text.mid(e + 1).toInt();
  mantissa.remove(QLatin1Char('.'));
  Digits result;
  if (mantissa == QLatin1String("0"))
    return result;
  result.digits = mantissa;
  result.pointPosition = exponent + 1;
  return result;
}

// Keeps `keep` leading digits (may be 0 or negative: nothing is kept), rounding the rest half away from
// zero; a carry moves the point.
Digits RoundDigits(Digits d, int keep) {
  if (keep >= d.digits.size())
    return d;
  const bool up = keep >= 0 && d.digits.at(keep) >= QLatin1Char('5');
  QString kept = keep > 0 ? d.digits.left(keep) : QString();
  if (up) {
    qsizetype i = kept.size() - 1;
    while (i >= 0 && kept.at(i) == QLatin1Char('9')) {
      kept[i] = QLatin1Char('0');
      --i;
    }
    if (i >= 0) {
      kept[i] = QChar(kept.at(i).unicode() + 1);
    } else {
      kept.prepend(QLatin1Char('1'));
      ++d.pointPosition;
    }
  }
  while (kept.endsWith(QLatin1Char('0')))
    kept.chop(1);
  d.digits = kept;
  if (d.digits.isEmpty())
    d.pointPosition = 0;
  return d;
}

// Plain positional text of the digits with `decimals` places (-1: as many as the digits need).
QString Positional(const Digits& d, int decimals) {
  QString integral, fraction;
  if (d.pointPosition <= 0) {
    integral = QStringLiteral("0");
    fraction = QString(-d.pointPosition, QLatin1Char('0')) + d.digits;
  } else if (d.pointPosition >= d.digits.size()) {
    integral = d.digits + QString(d.pointPosition - d.digits.size(), QLatin1Char('0'));
  } else {
    integral = d.digits.left(d.pointPosition);
    fraction = d.digits.mid(d.pointPosition);
  }
  if (integral.isEmpty())
    integral = QStringLiteral("0");
  if (decimals >= 0) {
    fraction = fraction.leftJustified(decimals, QLatin1Char('0'), true);
  }
  return fraction.isEmpty() ? integral : integral + QLatin1Char('.') + fraction;
}

} // namespace

QString FormatFixed(double value, int decimals) {
  if (!std::isfinite(value))
    return QString::number(value);
  Digits d = DigitsOf(value);
  if (!d.digits.isEmpty())
    d = RoundDigits(d, d.pointPosition + decimals);
  const QString text = Positional(d, decimals);
  return (value < 0 && !d.digits.isEmpty()) ? QLatin1Char('-') + text : text;
}

QString FormatGeneral(double value) {
  constexpr int Significant = 15;
  if (!std::isfinite(value))
    return QString::number(value);
  Digits d = DigitsOf(value);
  if (d.digits.isEmpty())
    return QStringLiteral("0");
  d = RoundDigits(d, Significant);
  QString text;
  if (d.pointPosition > Significant || d.pointPosition - 1 < -4) {
    // 1.2345E+20 style, as the general format writes what 15 digits cannot place.
    QString mantissa = d.digits.left(1);
    if (d.digits.size() > 1)
      mantissa += QLatin1Char('.') + d.digits.mid(1);
    const int exponent = d.pointPosition - 1;
    text = mantissa + QLatin1Char('E') + (exponent < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
           QString::number(std::abs(exponent));
  } else {
    text = Positional(d, -1);
  }
  return value < 0 ? QLatin1Char('-') + text : text;
}
