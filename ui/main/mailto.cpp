/*
 * Checks an address, builds a mailto URL from it and hands that to a replaceable opener. Setting
 * an empty opener restores the desktop's own handling.
 */
#include "ui/main/mailto.h"

#include <QDesktopServices>

#include "platform/messagebox.h"

namespace {

UrlOpener& currentOpener() {
  static UrlOpener opener;
  return opener;
}

// In a mailto URL, ? starts header fields and & separates them, so neither may appear in the
// address.
bool endsTheAddress(QChar c) {
  return c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('?') ||
         c == QLatin1Char('&');
}

} // namespace

bool IsMailToAddress(const QString& address) {
  if (address.count(QLatin1Char('@')) != 1) {
    return false;
  }
  for (const QChar c : address) {
    if (endsTheAddress(c)) {
      return false;
    }
  }
  return true;
}

QUrl MailToUrl(const QString& address) {
  if (!IsMailToAddress(address)) {
    return {};
  }
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  // DecodedMode takes % literally, so a typed %3F does not turn into a question mark.
  url.setPath(address, QUrl::DecodedMode);
  return url;
}

void SetUrlOpener(UrlOpener opener) { currentOpener() = std::move(opener); }

bool OpenUrl(const QUrl& url) {
  const UrlOpener& opener = currentOpener();
  return opener ? opener(url) : QDesktopServices::openUrl(url);
}

bool SendMailTo(const QString& address) {
  // An empty address fails silently; a malformed one shows a message.
  if (address.isEmpty()) {
    return false;
  }
  const QUrl url = MailToUrl(address);
  if (url.isEmpty()) {
    platform::ShowInformation(MailToRefusedText);
    return false;
  }
  return OpenUrl(url);
}
