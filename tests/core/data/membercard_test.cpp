// Member cards in table Cards: insert, update, the public card's missing expiry, and telling "no card"
// apart from a failed or damaged read; on both engines.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "core/data/dmform.h"
#include "core/data/membercard.h"
#include "support/db_fixture.h"

namespace {

using platform::EncodeDate;

// The last two rows of kStoredRowsCases spell this ID out in their SQL. Change both together, or
// those rows would belong to somebody else and read as NoCard.
const QString kPerson = QStringLiteral("KARHUOLA");

// The tests write through SaveCard and then check in two ways: readBack goes through the data
// module, while scalar looks at the table itself, so a mistake shared by saving and reading still
// shows.
class MemberCardStorageTest : public testsupport::DbFixture {
protected:
  // Leaves CardID and CardIssued at their defaults, because an insert has to fill them. The
  // comment text holds a semicolon and a line break, so the round trip covers both characters.
  static MemberCard privateCard() {
    MemberCard card;
    card.CardType = 0;
    card.StartHour = 7;
    card.EndHour = 21;
    card.CardExpiries = EncodeDate(2027, 6, 30);
    card.WelcomeName = QStringLiteral("ANNA");
    card.Comments = QStringLiteral("knee surgery 2025;\nno squats");
    card.Supervisor.ID = QStringLiteral("SUPERVIS");
    return card;
  }

  MemberCard readBack(const QString& personID) {
    MemberCard card;
    QString person = personID;
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a
    // failed read the untouched default card goes back, and the caller's comparisons fail as well.
    const CardReadResult result = dm().ReadCardByPersonID(person, card);
    EXPECT_EQ(result.status, CardReadResult::Found) << result.message.toStdString();
    return card;
  }

  int cardRows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM Cards")).toInt(); }
};

TEST_P(MemberCardStorageTest, InsertSetsKeyAndIssueDateAndReadsBackEveryField) {
  // The clock must be fixed before SaveCard, which takes the issue date from it: 14 March 2026,
  // 15:09:26 is stored as the bare date EncodeDate(2026, 3, 14).
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26)));
  MemberCard card = privateCard();
  // True as the last argument inserts. The call also writes the new key and the issue date into
  // the card passed in, which is why card itself is checked next.
  ASSERT_TRUE(dm().SaveCard(kPerson, card, true));
  EXPECT_GT(card.CardID, 0);
  EXPECT_EQ(card.CardIssued, EncodeDate(2026, 3, 14));

  const MemberCard read = readBack(kPerson);
  EXPECT_EQ(read.PersonID, kPerson);
  EXPECT_EQ(read.CardID, card.CardID);
  EXPECT_EQ(read.CardType, 0);
  EXPECT_EQ(read.StartHour, 7);
  EXPECT_EQ(read.EndHour, 21);
  EXPECT_EQ(read.CardIssued, EncodeDate(2026, 3, 14));
  EXPECT_EQ(read.CardExpiries, EncodeDate(2027, 6, 30));
  EXPECT_EQ(read.WelcomeName, QStringLiteral("ANNA"));
  EXPECT_EQ(read.Comments, card.Comments);
  EXPECT_EQ(read.Supervisor.ID, QStringLiteral("SUPERVIS"));
}

TEST_P(MemberCardStorageTest, PublicCardStoresNoExpiryAndReadsBackZero) {
  MemberCard card = privateCard();
  card.CardType = 1;
  card.CardExpiries = EncodeDate(2030, 1, 1); // ignored for a public card
  dm().SaveCard(kPerson, card, true);
  // "No expiry" has two forms: NULL in the table and 0 in the card. Both are checked, since a
  // stored 0 would read back the same as NULL.
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Cards WHERE CardExpiries IS NULL")).toInt(), 1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT CardType FROM Cards")).toString(), QStringLiteral("1"));
  const MemberCard read = readBack(kPerson);
  EXPECT_EQ(read.CardType, 1);
  EXPECT_EQ(read.CardExpiries, 0);
}

TEST_P(MemberCardStorageTest, UpdateKeepsCardIdAndIssueDate) {
  MemberCard card = privateCard();
  {
    // The inner block ends the January clock before the August one is set up. The update then runs
    // on a different day, so a renewed issue date could not pass unnoticed.
    platform::ScopedFixedClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    dm().SaveCard(kPerson, card, true);
  }
  const int cardID = card.CardID;
  platform::ScopedFixedClock later(QDateTime(QDate(2026, 8, 20), QTime(10, 0)));
  MemberCard changed = readBack(kPerson);
  // The wrong key and date are set on purpose. The update has to find the row by the person and
  // leave both stored values alone, so the read below gives cardID and 5 January again.
  changed.CardID = cardID + 100;
  changed.CardIssued = EncodeDate(2026, 8, 20);
  // The card read back still carries the expiry of 30 June 2027. Turning it public must clear that
  // on update too, hence the 0 expected below.
  changed.CardType = 1;
  changed.EndHour = 23;
  changed.WelcomeName = QStringLiteral("ANNA K");
  changed.Supervisor.ID = QStringLiteral("OTHERSUP");
  ASSERT_TRUE(dm().SaveCard(kPerson, changed, false));

  const MemberCard read = readBack(kPerson);
  EXPECT_EQ(read.CardID, cardID);
  EXPECT_EQ(read.CardIssued, EncodeDate(2026, 1, 5));
  EXPECT_EQ(read.CardType, 1);
  EXPECT_EQ(read.CardExpiries, 0);
  EXPECT_EQ(read.EndHour, 23);
  EXPECT_EQ(read.WelcomeName, QStringLiteral("ANNA K"));
  EXPECT_EQ(read.Supervisor.ID, QStringLiteral("OTHERSUP"));
  EXPECT_EQ(cardRows(), 1);
}

TEST_P(MemberCardStorageTest, ReadByCardIdGivesTheOwner) {
  MemberCard card = privateCard();
  dm().SaveCard(kPerson, card, true);
  // A second owner is needed: with one row in the table, a query that ignored the key would still
  // return the right person.
  MemberCard other = privateCard();
  dm().SaveCard(QStringLiteral("OTHERPER"), other, true);

  MemberCard read;
  QString owner;
  ASSERT_TRUE(dm().ReadCardByCardID(card.CardID, read, owner));
  EXPECT_EQ(owner, kPerson);
  EXPECT_EQ(read.CardID, card.CardID);
  EXPECT_NE(card.CardID, other.CardID);
}

TEST_P(MemberCardStorageTest, SupervisorIsReadFromUsers) {
  // The card is saved with just the supervisor's ID set, so the name and level can come from this
  // row alone: the stored 2 reads as AccessLevel::Supervisor.
  exec(QStringLiteral(
      "INSERT INTO Users (UserName, ID, UserPassword, AccessLevel) VALUES ('boss', 'SUPERVIS', "
      "'x', 2)"));
  MemberCard card = privateCard();
  dm().SaveCard(kPerson, card, true);
  const MemberCard read = readBack(kPerson);
  EXPECT_EQ(read.Supervisor.UserName, QStringLiteral("boss"));
  EXPECT_EQ(read.Supervisor.AccessLevel, AccessLevel::Supervisor);
}

TEST_P(MemberCardStorageTest, SecondCardForThePersonIsRefusedAndTheFirstStays) {
  MemberCard first = privateCard();
  dm().SaveCard(kPerson, first, true);
  MemberCard second = privateCard();
  second.WelcomeName = QStringLiteral("DUPLICATE");
  // The refusal must come as an exception. The row count shows that nothing was added, and the
  // name ANNA that the first card was not overwritten.
  EXPECT_THROW(dm().SaveCard(kPerson, second, true), platform::DbError);
  EXPECT_EQ(cardRows(), 1);
  EXPECT_EQ(readBack(kPerson).WelcomeName, QStringLiteral("ANNA"));
}

TEST_P(MemberCardStorageTest, UpdateOfACardThatIsNotStoredIsAFailure) {
  MemberCard card = privateCard();
  // An update that matches no row is an error. It must neither pass quietly nor turn into an
  // insert.
  EXPECT_THROW(dm().SaveCard(kPerson, card, false), platform::DbError);
  EXPECT_EQ(cardRows(), 0);
}

TEST_P(MemberCardStorageTest, FailedKeyAllocationStoresNoCard) {
  QSqlQuery drop(db());
  // Without SKeys no key can be allocated, so the insert must stop before it touches Cards. The
  // card keeps CardID 0 and does not claim a key that was never given out.
  ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE SKeys")));
  MemberCard card = privateCard();
  EXPECT_THROW(dm().SaveCard(kPerson, card, true), platform::DbError);
  EXPECT_EQ(card.CardID, 0);
  EXPECT_EQ(cardRows(), 0);
}

// What reading the person's card must answer for the Cards rows that a case stores.
struct StoredRowsCase {
  const char* name;
  QString insert; // empty: no row
  CardReadResult::Status expected;
};

// The first two cases leave the person without a row and the last two give a row whose CardType is
// no number. The keys 3, 4 and 5 are written by hand, so no key is allocated.
const StoredRowsCase kStoredRowsCases[] = {
    {"no_card", QString(), CardReadResult::NoCard},
    {"card_of_another_person",
     QStringLiteral(
         "INSERT INTO Cards (CardID, PersonID, CardType, StartHour, EndHour) VALUES (3, 'OTHERPER', "
         "'0', 0, 24)"),
     CardReadResult::NoCard},
    {"card_type_not_a_number",
     QStringLiteral(
         "INSERT INTO Cards (CardID, PersonID, CardType, StartHour, EndHour) VALUES (4, 'KARHUOLA', "
         "'x', 0, 24)"),
     CardReadResult::BadCardRow},
    {"card_type_empty",
     QStringLiteral(
         "INSERT INTO Cards (CardID, PersonID, CardType, StartHour, EndHour) VALUES (5, 'KARHUOLA', "
         "'', 0, 24)"),
     CardReadResult::BadCardRow},
};

class CardReadOutcome : public testsupport::DbFixture {
protected:
  // Reads the person's card into a card that must stay untouched, and checks the answer.
  void expectOutcome(CardReadResult::Status expected) {
    MemberCard card;
    // A marker that a failed read must not overwrite: the caller's card may change just when a
    // card was found.
    card.WelcomeName = QStringLiteral("UNTOUCHED");
    QString person = kPerson;
    CardReadResult result;
    ASSERT_NO_THROW(result = dm().ReadCardByPersonID(person, card));
    EXPECT_EQ(result.status, expected) << result.message.toStdString();
    // The result converts to false for each outcome tested here, while failed() separates them:
    // false for NoCard, true for BadCardRow and DatabaseError. A message goes with a failure and
    // stays empty for NoCard.
    EXPECT_FALSE(result);
    EXPECT_EQ(result.failed(), expected != CardReadResult::NoCard);
    EXPECT_EQ(result.message.isEmpty(), expected == CardReadResult::NoCard);
    EXPECT_EQ(card.WelcomeName, QStringLiteral("UNTOUCHED"));
    EXPECT_EQ(person, kPerson);
  }
};

TEST_P(CardReadOutcome, StoredRowsGiveNoCardOrABadRowWithoutAnException) {
  for (const StoredRowsCase& c : kStoredRowsCases) {
    SCOPED_TRACE(c.name);
    // All cases share one database. Without this, the row with key 4 would still be the person's
    // card when the row with key 5 is added.
    exec(QStringLiteral("DELETE FROM Cards"));
    if (!c.insert.isEmpty()) {
      exec(c.insert);
    }
    expectOutcome(c.expected);
  }
}

TEST_P(CardReadOutcome, MissingTableIsADatabaseErrorNotNoCard) {
  // Statements that change the schema are not prepared (PostgreSQL cannot prepare them).
  QSqlQuery drop(db());
  ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE Cards")));
  expectOutcome(CardReadResult::DatabaseError);
}

TEST_P(CardReadOutcome, ClosedDatabaseIsADatabaseErrorNotNoCard) {
  // The data module still holds its connection object, now closed, so the read must report the
  // failure in its result instead of throwing.
  db().close();
  expectOutcome(CardReadResult::DatabaseError);
}

// TEST_P bodies run just for the parameters given here, so a new fixture in this file needs its
// own line.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(MemberCardStorageTest);
QELDB_INSTANTIATE_ON_BOTH_ENGINES(CardReadOutcome);

} // namespace
