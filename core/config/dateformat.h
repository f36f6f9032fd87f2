#pragma once

#include "platform/datetime.h"

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>

// Dates and times shown as text. The patterns use the class library's letters
// (case does not matter): d..dddd day, ddddd the short date format, m..mmmm
// month (minutes right after an hour), yy/yyyy year, h/hh hour, n/nn minutes,
// s/ss seconds, z/zzz milliseconds, am/pm and a/p for a 12-hour clock, t and tt
// the short and long time format, c the short date and long time format, '/'
// the date separator, ':' the time separator, text in quotes taken as it is.
//
// The short date format is g_DateFormat (the registry's "DateFormat"; while it
// is empty, "yyyy/MM/dd"); the long time format is "hh:nn:ss".

QString ShortDateFormat();
QString LongTimeFormat();

// The system's date separator ('/' unless the system locale writes dates with
// '.' or '-'); settable for a fixed display, a null QChar restoring the system's.
QChar DateSeparator();
void SetDateSeparator(QChar separator);

// The system's time separator (':' unless the system locale writes hours and minutes apart with
// '.'), settable the same way.
QChar TimeSeparator();
void SetTimeSeparator(QChar separator);

QString FormatDateTime(const QString& pattern, const QDateTime& value);

// The date in the short date format.
QString DateToStr(const QDate& date);
QString DateToStr(platform::TDateTime value);
// The time of day in the long time format.
QString TimeToStr(platform::TDateTime value);
// The short date format followed by the long time format; the date alone at
// exactly midnight.
QString DateTimeToStr(platform::TDateTime value);

// The Qt pattern that `pattern` becomes for QLocale::toString, where a quote of the literal text stands
// as DateQuoteStandIn() (put back in the text afterwards): FormatDateTime gives what QLocale::toString
// gives with it, whether Qt or the pattern's own fields write the text.
QString QtDateTimePattern(const QString& pattern);
QChar DateQuoteStandIn();
