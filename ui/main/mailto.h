#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Starting a message in the system's mail program from an e-mail box.

// Whether `address` can be handed to the mail program as one recipient and nothing else:
// exactly one '@', and no blank, control character, '?' or '&' that could start a query
// (subject, body, attachments, further recipients).
bool IsMailToAddress(const QString& address);

// "mailto:" with the address as the URL's path (a '%' or '#' in it is encoded, never read as
// an escape or a fragment); an empty URL when the address is not acceptable.
QUrl MailToUrl(const QString& address);

// Opens a URL with the desktop's handler; tests replace it and record the URL.
using UrlOpener = std::function<bool(const QUrl&)>;
// An empty opener restores the desktop's handler.
void SetUrlOpener(UrlOpener opener);
bool OpenUrl(const QUrl& url);

inline const QString MailToRefusedText =
    QStringLiteral("This is not an e-mail address that a message can be sent to.");

// The e-mail buttons of the editors: an empty box does nothing; an address that is not
// acceptable is refused with an information box; otherwise the mail program is started.
// True when a URL was opened.
bool SendMailTo(const QString& address);

// Installs an opener for the lifetime of this object.
class ScopedUrlOpener {
public:
  explicit ScopedUrlOpener(UrlOpener opener) { SetUrlOpener(std::move(opener)); }
  ~ScopedUrlOpener() { SetUrlOpener({}); }
  ScopedUrlOpener(const ScopedUrlOpener&) = delete;
  ScopedUrlOpener& operator=(const ScopedUrlOpener&) = delete;
};
