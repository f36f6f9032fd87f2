#pragma once

#include <QString>

// Numbers as the statistics show and print them. Both round the decimal digits of the value as it is
// written (its shortest exact text), with ties away from zero, so 22.5 shows as "23" and 12.125 as
// "12.13" whatever the binary value's last bits; printf-style rounding (ties to even on the binary
// value) would give "22" and "12.12".

// The value with exactly `decimals` digits after the point ("0.00" is 2, "0." is 0).
QString FormatFixed(double value, int decimals);

// The value with at most 15 significant digits and no trailing zeros ("1.33333333333333", "4", "0.5");
// the exponent form only where 15 digits cannot hold the value.
QString FormatGeneral(double value);
