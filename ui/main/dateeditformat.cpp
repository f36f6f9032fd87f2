/*
 * Translates a short date pattern into Qt's format language and makes a date box accept digits
 * typed in a row. DateEditFormat walks the pattern once and collects literal characters, which
 * flushText writes out before the next field. MakeDateTypeable hangs a key filter on the box that
 * selects a field at its first digit. The two can be used independently.
 */
#include "ui/main/dateeditformat.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

#include <algorithm>

#include "core/config/dateformat.h"

namespace {

// Text shown as it stands: quoted when it holds a letter that Qt would read as a field.
void flushText(QString& format, QString& text) {
  if (text.isEmpty()) {
    return;
  }
  if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); }) ||
      text.contains(QLatin1Char('\''))) {
    // Inside Qt's quotes an apostrophe is written twice, so o'clock becomes 'o''clock'.
    format += QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
              QLatin1Char('\'');
  } else {
    format += text;
  }
  text.clear();
}

// Watches one date box's keys: whether the user is in the middle of typing a field.
class DateTypingFilter : public QObject {
public:
  // The box is also the parent, so the filter is freed with it.
  explicit DateTypingFilter(QDateTimeEdit& box) : QObject(&box), box_(box) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      typing_ = false;
      break;
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      const QString text = key->text();
      // Shift is let through because some keyboard layouts need it for digits; Ctrl or Alt with a
      // digit ends the typing.
      const bool digit = text.size() == 1 && text.at(0).isDigit() &&
                         (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == Qt::NoModifier;
      if (!digit) {
        typing_ = false;
        break;
      }
      const QDateTimeEdit::Section section = box_.currentSection();
      // A new section counts as a fresh start too: when the box moves on from a full day to the
      // month, the next digit replaces the month.
      if (!typing_ || section != typingSection_) {
        // The first digit of a field starts it anew instead of being refused by a full one.
        box_.setSelectedSection(section);
      }
      typing_ = true;
      typingSection_ = section;
      break;
    }
    default:
      break;
    }
    // The base returns false, so the box still handles the key itself, now with the field
    // selected.
    return QObject::eventFilter(watched, event);
  }

private:
  QDateTimeEdit& box_;
  bool typing_ = false;
  QDateTimeEdit::Section typingSection_ = QDateTimeEdit::NoSection;
};

} // namespace

void MakeDateTypeable(QDateTimeEdit& box) {
  auto* filter = new DateTypingFilter(box);
  box.installEventFilter(filter);
  // Clicks land on the box's text part, not on the box.
  for (QObject* child : box.children()) {
    if (child->isWidgetType()) {
      child->installEventFilter(filter);
    }
  }
}

QString DateEditFormat(const QString& shortDatePattern) {
  QString format;
  QString text;
  const qsizetype length = shortDatePattern.size();
  qsizetype i = 0;
  while (i < length) {
    const QChar c = shortDatePattern.at(i);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      const qsizetype end = shortDatePattern.indexOf(c, i + 1);
      // An unclosed quote runs to the end of the pattern.
      const qsizetype stop = end < 0 ? length : end;
      text += shortDatePattern.mid(i + 1, stop - i - 1);
      i = stop + 1;
      continue;
    }
    const QChar letter = c.toLower();
    qsizetype run = 1;
    while (i + run < length && shortDatePattern.at(i + run).toLower() == letter) {
      ++run;
    }
    QString field;
    if (letter == QLatin1Char('d')) {
      field = QString(std::min<qsizetype>(run, 4), QLatin1Char('d'));
    } else if (letter == QLatin1Char('m')) {
      field = QString(std::min<qsizetype>(run, 4), QLatin1Char('M'));
    } else if (letter == QLatin1Char('y')) {
      // One or two letters give a two-digit year, three or more a four-digit one.
      field = run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
    } else if (c == QLatin1Char('/')) {
      text += QString(run, DateSeparator());
    } else {
      text += shortDatePattern.mid(i, run);
    }
    if (!field.isEmpty()) {
      // Literal text must go out before the field that follows it: dd/MM with '.' as separator
      // gives dd, then '.', then MM.
      flushText(format, text);
      format += field;
    }
    i += run;
  }
  // Text after the last field is still waiting here.
  flushText(format, text);
  return format;
}
