#pragma once

#include <QString>

// The program's string table: the numbered texts of messages and captions
// (6001-6307, 10000-10238) and the country names (50001-50474).
// A number that the table does not hold gives the empty text.
QString LoadStr(int id);

// Whether the table holds `id`.
bool HasStr(int id);
