// The e-mail buttons: which addresses reach the mail program, and as what URL.
#include <gtest/gtest.h>

#include <QList>
#include <QUrl>

#include "support/test_env.h"
#include "ui/main/mailto.h"

namespace {

// Pushes a table of addresses through the URL builder and the yes-or-no check, then sends a few
// through the full mail action with a recording opener in place of the real one. An empty expected
// URL stands for refusal, so one column drives both checks. Refusal covers characters that could
// add parameters or recipients, while a percent or hash sign is encoded and stays part of the
// address.
struct AddressCase {
  const char* name;
  QString address;
  QString url; // empty: nothing is opened
};

TEST(MailTo, OnlyASingleAddressBecomesAMailtoUrl) {
  const AddressCase cases[] = {
      {"plain address", QStringLiteral("anna.aho@example.fi"), QStringLiteral("mailto:anna.aho@example.fi")},
      {"plus sign kept", QStringLiteral("anna+gym@example.fi"), QStringLiteral("mailto:anna+gym@example.fi")},
      {"a percent sign is a character, not an escape", QStringLiteral("a%3Fbody=x@example.fi"),
       QStringLiteral("mailto:a%253Fbody=x@example.fi")},
      {"a hash is a character, not a fragment", QStringLiteral("a#b@example.fi"),
       QStringLiteral("mailto:a%23b@example.fi")},
      {"query", QStringLiteral("anna@example.fi?subject=hi"), QString()},
      {"further parameter", QStringLiteral("anna@example.fi&cc=x@y.z"), QString()},
      {"two recipients", QStringLiteral("anna@example.fi,eve@example.fi"), QString()},
      {"no at sign", QStringLiteral("anna.example.fi"), QString()},
      {"blank", QStringLiteral("anna @example.fi"), QString()},
      {"tab", QStringLiteral("anna@example.fi\t"), QString()},
      {"line break", QStringLiteral("anna@example.fi\nbcc=x"), QString()},
      {"control character", QStringLiteral("anna@exa") + QChar(0x7f) + QStringLiteral("mple.fi"), QString()},
      {"no-break space", QStringLiteral("anna@exa") + QChar(0xa0) + QStringLiteral("mple.fi"), QString()},
      {"empty", QString(), QString()},
  };
  for (const AddressCase& c : cases) {
    // Compared fully encoded because QUrl's default text may show escapes decoded. In "a%3Fbody"
    // the percent sign becomes %25, giving "a%253Fbody", so the mail program reads back the typed
    // text and no question mark appears.
    EXPECT_EQ(MailToUrl(c.address).toString(QUrl::FullyEncoded), c.url) << c.name;
    EXPECT_EQ(IsMailToAddress(c.address), !c.url.isEmpty()) << c.name;
  }
}

class MailToOpenTest : public ::testing::Test {
protected:
  QList<QUrl> opened;
  // Declared after the list it appends to, so the list exists before the opener and outlives it.
  // Returning true reports a successful opening.
  ScopedUrlOpener opener{[this](const QUrl& url) {
    opened << url;
    return true;
  }};
};

TEST_F(MailToOpenTest, AnAcceptedAddressIsOpenedThroughTheOpener) {
  EXPECT_TRUE(SendMailTo(QStringLiteral("anna@example.fi")));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.front().toString(), QStringLiteral("mailto:anna@example.fi"));
  EXPECT_TRUE(testsupport::messages().shown.empty());
}

TEST_F(MailToOpenTest, AnEmptyBoxDoesNothing) {
  // Empty input returns false like a refused address, but without a message.
  EXPECT_FALSE(SendMailTo(QString()));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(testsupport::messages().shown.empty());
}

TEST_F(MailToOpenTest, ARefusedAddressOpensNothingAndSaysSo) {
  EXPECT_FALSE(SendMailTo(QStringLiteral("anna@example.fi?attach=/etc/passwd")));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(testsupport::messages().texts(), QStringList{MailToRefusedText});
}

} // namespace
