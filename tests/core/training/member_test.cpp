// A member: the person, group and card read from the database, saving the
// card, and filling the card image's header only for a stored card of a
// person that can be read; on both engines.
#include <gtest/gtest.h>

#include "core/card/cardimage.h"
#include "core/training/member.h"
#include "trprogram_gym.h"

namespace {

using trgym::kPerson;

// The card carries no person, number, issue date or stored flag. The tests below show those coming
// from the Member when the card is set and saved.
MemberCard AinosCard() {
  MemberCard card;
  card.CardType = PrivateCard;
  card.StartHour = 7;
  card.EndHour = 21;
  card.CardExpiries = platform::EncodeDate(2027, 6, 30);
  card.WelcomeName = QStringLiteral("AINO");
  return card;
}

// What an earlier card left in the image.
Card LeftoverImage() {
  // CardImage is a global shared under CardMutex. The return value is copied while the lock is
  // still held, so the caller gets a consistent snapshot to compare with later.
  MutexLock lock(CardMutex);
  // Clearing first gives the fields not set below a known value, whatever an earlier test or case
  // left there.
  CardImage.Clear();
  CardImage.cardType = PublicCard;
  CardImage.cardID.fill('9');
  CardImage.welcomeName.fill('X');
  CardImage.age = 50;
  return CardImage;
}

// Compares the header fields alone; a difference elsewhere in the two images would go unnoticed.
bool SameHeader(const Card& a, const Card& b) {
  return a.cardType == b.cardType && a.cardID == b.cardID && a.welcomeName == b.welcomeName &&
         a.age == b.age && a.sex == b.sex && a.height == b.height && a.weight == b.weight &&
         a.formatMarker == b.formatMarker;
}

class MemberTest : public trgym::GymFixture {
protected:
  void TearDown() override {
    {
      // The image outlives a single test, so it is emptied here. The inner scope releases the
      // mutex before the base teardown runs.
      MutexLock lock(CardMutex);
      CardImage.Clear();
    }
    GymFixture::TearDown();
  }

  void StoreCardFor(const QString& personId) {
    // Built as a new member, the creator reads no existing card, so SaveCard inserts one. A failed
    // ASSERT in this helper ends the helper, not the calling test.
    Member creator(personId, true);
    creator.SetCard(AinosCard());
    ASSERT_TRUE(creator.SaveCard());
  }
};

TEST_P(MemberTest, ReadsPersonGroupAndCard) {
  StoreCardFor(kPerson);
  const Member member(kPerson, false);

  EXPECT_EQ(member.Person(), trgym::Person());
  EXPECT_EQ(member.Group().Name, QStringLiteral("Mornings"));
  EXPECT_TRUE(member.IsCardStored());
  EXPECT_EQ(member.GetCard().PersonID, kPerson);
  EXPECT_EQ(member.GetCard().WelcomeName, QStringLiteral("AINO"));
  // A normal read shows no message; the failure tests below rely on messages being counted.
  EXPECT_TRUE(testsupport::messages().shown.empty());
}

TEST_P(MemberTest, NewMemberReadsNoCard) {
  StoreCardFor(kPerson);
  // The second argument decides: with true the stored card is not looked up, and the number stays
  // 0.
  const Member member(kPerson, true);
  EXPECT_FALSE(member.IsCardStored());
  EXPECT_EQ(member.GetCard().CardID, 0);
}

TEST_P(MemberTest, SaveInsertsTheCardOnceThenUpdatesIt) {
  // The issue date is taken from the clock at the first save, so the clock is fixed.
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 4, 2), QTime(12, 0)));
  Member member(kPerson, false);
  ASSERT_FALSE(member.IsCardStored());
  member.SetCard(AinosCard());

  ASSERT_TRUE(member.SaveCard());
  EXPECT_TRUE(member.IsCardStored());
  const int cardId = member.GetCard().CardID;
  EXPECT_GT(cardId, 0);
  EXPECT_EQ(member.GetCard().CardIssued, platform::EncodeDate(2026, 4, 2));

  // The editor builds its card from the page: it carries neither the person nor the stored flag.
  MemberCard edited = AinosCard();
  // SetCard must ignore this foreign person and keep the member's own. It also keeps the stored
  // flag, which makes the next SaveCard update the row instead of inserting a second one.
  edited.PersonID = QStringLiteral("SOMEBODY");
  edited.CardID = cardId;
  edited.WelcomeName = QStringLiteral("AINO L");
  member.SetCard(edited);
  EXPECT_EQ(member.GetCard().PersonID, kPerson);
  EXPECT_TRUE(member.IsCardStored());
  ASSERT_TRUE(member.SaveCard());

  EXPECT_EQ(rows("Cards"), 1);
  // A fresh Member reads the row itself, so the checks do not rest on what the first object
  // remembers.
  const Member reread(kPerson, false);
  EXPECT_EQ(reread.GetCard().CardID, cardId);
  EXPECT_EQ(reread.GetCard().WelcomeName, QStringLiteral("AINO L"));
}

TEST_P(MemberTest, WriteCardHeaderFillsTheImageFromCardAndPerson) {
  StoreCardFor(kPerson);
  // The day before the birthday: 2004 minus 1970 is 34, less one because 1 July has not come yet,
  // so the age is 33.
  platform::ScopedFixedClock clock(QDateTime(QDate(2004, 6, 30), QTime(12, 0)));
  Member member(kPerson, false);
  // The image starts with other values, such as age 50 and a name of X characters, so a field left
  // unwritten would show.
  LeftoverImage();

  ASSERT_TRUE(member.WriteCardHeader());

  // The mutex is taken after WriteCardHeader has returned, so a lock taken inside that call cannot
  // collide with this one.
  MutexLock lock(CardMutex);
  EXPECT_EQ(CardImage.cardType, PrivateCard);
  EXPECT_EQ(CardImage.CardIDText(), FormatCardID(member.GetCard().CardID));
  EXPECT_EQ(CardImage.WelcomeNameText(), QStringLiteral("AINO"));
  EXPECT_EQ(CardImage.age, 33); // born 1 July 1970
  EXPECT_EQ(CardImage.sex, 0);
  EXPECT_EQ(CardImage.height, 168);
  EXPECT_FLOAT_EQ(CardImage.weight, 61.5f);
  EXPECT_TRUE(CardImage.HasFormatMarker());
}

TEST_P(MemberTest, WriteCardHeaderRefusesAndLeavesTheImage) {
  const struct {
    const char* name;
    bool cardStored;
    bool personGone;
  } cases[] = {{"CardNotStored", false, false}, {"PersonNoLongerInTheDatabase", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first eight letters give each case its own person, CARDNOTS and PERSONNO, so the two do
    // not share a card.
    const QString personId = QString::fromLatin1(c.name).left(8).toUpper();
    QELDB::PersonInfo person = trgym::Person();
    person.ID = personId;
    dm().InsertPerson(person);
    if (c.cardStored)
      StoreCardFor(personId);
    // The member is built while the person still exists. A refusal after the row is deleted thus
    // shows that WriteCardHeader depends on the database as it is now, not on what was read at
    // construction.
    Member member(personId, false);
    if (c.personGone)
      exec(QStringLiteral("DELETE FROM Persons WHERE ID = :ID"), {{QStringLiteral("ID"), personId}});
    const Card before = LeftoverImage();

    EXPECT_FALSE(member.WriteCardHeader());

    MutexLock lock(CardMutex);
    EXPECT_TRUE(SameHeader(CardImage, before));
  }
}

TEST_P(MemberTest, UnreadablePersonIsShownAndLeftEmpty) {
  // With the table gone the read fails, yet the constructor does not throw: it shows one message
  // and leaves person and group at their default values.
  exec(QStringLiteral("DROP TABLE Persons"));

  Member member(kPerson, true);

  EXPECT_EQ(member.Person(), QELDB::PersonInfo{});
  EXPECT_EQ(member.Group(), QELDB::GroupInfo{});
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_FALSE(testsupport::messages().shown[0].text.isEmpty());
  // Callers of GetPersonInfo must expect null when the person could not be read.
  EXPECT_EQ(member.GetPersonInfo(), nullptr);
}

TEST_P(MemberTest, DamagedCardRowIsShownAndCountsAsNoCard) {
  exec(QStringLiteral(
           "INSERT INTO Cards (CardID, PersonID, CardType, StartHour, EndHour) VALUES (77, :ID, 'x', 0, "
           "24)"),
       {{QStringLiteral("ID"), kPerson}});

  // The unreadable row is reported once as an error and treated as no stored card, while the card
  // object still carries the person's ID.
  const Member member(kPerson, false);

  EXPECT_FALSE(member.IsCardStored());
  EXPECT_EQ(member.GetCard().PersonID, kPerson);
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_EQ(testsupport::messages().shown[0].icon, platform::MsgIcon::Error);
}

TEST_P(MemberTest, LoadMemberCardFindsTheCardByItsNumber) {
  StoreCardFor(kPerson);
  const int cardId = Member(kPerson, false).GetCard().CardID;

  MemberCard found;
  EXPECT_TRUE(LoadMemberCard(cardId, found));
  EXPECT_EQ(found.PersonID, kPerson);
  EXPECT_TRUE(found.Stored);

  MemberCard missing;
  // Just one card was stored, so the next number is free. The result converts to false, and its
  // status tells a missing card apart from other outcomes.
  const CardReadResult result = LoadMemberCard(cardId + 1, missing);
  EXPECT_FALSE(result);
  EXPECT_EQ(result.status, CardReadResult::NoCard);
  EXPECT_FALSE(missing.Stored);
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(MemberTest);

} // namespace
