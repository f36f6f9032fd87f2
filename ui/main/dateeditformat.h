#pragma once

#include <QString>

class QDateTimeEdit;

// The display format of a date box (QDateEdit) that shows dates as the system's short date
// format does: the class library's letters d, m and y turned into Qt's d, M and y, '/' into
// the date separator, quoted text kept. Other letters are shown as they stand.
QString DateEditFormat(const QString& shortDatePattern);

// Lets a date be typed digit by digit wherever the cursor is: the first digit typed into a
// field (after the box got the focus, a click or any other key) replaces that whole field, the
// next ones go on filling it, so typing 2031 in the year gives 2031 even when a click left the
// cursor inside or after "1970".
void MakeDateTypeable(QDateTimeEdit& box);
