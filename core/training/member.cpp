/*
 * Keeps one person's database record, group and member card together, reading and saving them
 * through DMForm. The person is the starting point: its group ID leads to the group, and its data
 * joins the card's in the header of the shared CardImage. The card's Stored flag steers the rest,
 * deciding between insert and update on saving and whether a header may be written at all.
 */
#include "core/training/member.h"

#include "core/card/cardimage.h"
#include "core/data/dmform.h"
#include "core/data/qeldberror.h"
#include "platform/messagebox.h"

namespace {

void showPlain(const QString& text) {
  platform::ShowMessage(text, platform::MsgIcon::None, platform::MbOk, platform::MbOk);
}

} // namespace

Member::Member(const QString& personId, bool isNew) : personId_(personId) {
  card_.PersonID = personId_;
  GetPersonInfo();
  // Must follow GetPersonInfo, because the group is looked up by the GroupID just read into
  // person_.
  GetGroupInfo();
  if (!isNew)
    LoadCard();
}

bool Member::LoadCard() {
  QString personId = personId_;
  MemberCard read;
  const CardReadResult result = DMForm->ReadCardByPersonID(personId, read);
  if (result.failed())
    platform::ShowError(result.message);
  if (result) {
    card_ = read;
  } else {
    card_ = MemberCard{};
  }
  // Set after both branches, so that even an empty card left by a failed read belongs to this
  // member and can be filled and saved.
  card_.PersonID = personId_;
  card_.Stored = static_cast<bool>(result);
  return card_.Stored;
}

bool Member::SaveCard() {
  // The last argument asks for an insert when the card has no stored row yet. A failed save leaves
  // Stored as it was, so a retry takes the same path.
  if (!DMForm->SaveCard(personId_, card_, !card_.Stored))
    return false;
  card_.Stored = true;
  return true;
}

void Member::SetCard(const MemberCard& card) {
  // The flag tells whether this member's row exists, which the incoming card cannot know; taking
  // over its flag could make SaveCard insert a second time or update a missing row.
  const bool stored = card_.Stored;
  card_ = card;
  card_.PersonID = personId_;
  card_.Stored = stored;
}

const QELDB::PersonInfo* Member::GetPersonInfo() {
  person_ = QELDB::PersonInfo{};
  try {
    DMForm->ReadPersonInfo(personId_, person_);
  } catch (const QELDBError& error) {
    person_ = QELDB::PersonInfo{};
    showPlain(error.Message);
    return nullptr;
  }
  return person_.ID.isEmpty() ? nullptr : &person_;
}

const QELDB::GroupInfo* Member::GetGroupInfo() {
  group_ = QELDB::GroupInfo{};
  if (person_.GroupID.isEmpty())
    return nullptr;
  try {
    DMForm->ReadGroupInfo(person_.GroupID, group_);
  } catch (const QELDBError& error) {
    group_ = QELDB::GroupInfo{};
    showPlain(error.Message);
    return nullptr;
  }
  return group_.ID.isEmpty() ? nullptr : &group_;
}

bool Member::WriteCardHeader() {
  if (!card_.Stored)
    return false;
  // The person is read afresh, so the header gets the database's present values rather than those
  // from construction.
  const QELDB::PersonInfo* person = GetPersonInfo();
  if (person == nullptr)
    return false;

  CardHeaderSource source;
  source.cardType = card_.CardType;
  source.cardID = card_.CardID;
  source.welcomeName = card_.WelcomeName;
  if (person->DateOfBirth != 0)
    source.birthDate = platform::toQDate(person->DateOfBirth);
  source.sex = person->Sex;
  source.heightCm = person->Height;
  source.weightGrams = person->Weight;

  // Locked only once the source is complete, so the mutex is not held during the database read or
  // while its error box is open.
  MutexLock lock(CardMutex);
  return CardImage.FillHeader(source);
}

CardReadResult LoadMemberCard(int cardId, MemberCard& card) {
  QString personId;
  const CardReadResult result = DMForm->ReadCardByCardID(cardId, card, personId);
  card.Stored = static_cast<bool>(result);
  return result;
}
