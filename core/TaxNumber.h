#pragma once
// The check of a Hungarian tax number, written "xxxxxxxx-y-zz" or as eleven digits.
#include <QString>

// 0 valid; -1 length neither 11 nor 13; -2 a digit position holds something else;
// -3 VAT status digit not 1..5; -4 unknown county code; -5 wrong check digit.
// The tests run in this order and the first failing one gives the result. Shows nothing:
// the callers word the result as their own warning.
int CheckTaxNumber(const QString& taxNumber);
