#pragma once

#include <QString>

// The display format of a date box (QDateEdit) that shows dates as the system's short date
// format does: the class library's letters d, m and y turned into Qt's d, M and y, '/' into
// the date separator, quoted text kept. Other letters are shown as they stand.
QString DateEditFormat(const QString& shortDatePattern);
