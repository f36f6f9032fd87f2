#pragma once

#include <QString>

#include "core/data/membercard.h"
#include "core/data/qeldb.h"

// A person of the database with its member card and group, as the training
// editor and the card write use it. The card's Stored flag belongs to the
// member: true after a read that found the card and after every save.
class Member {
public:
  // Reads the person and its group; unless `isNew`, also the card.
  Member(const QString& personId, bool isNew);

  // The person's Cards row into the member card; true when found. A failed
  // read is shown (error box) and leaves the card not stored.
  bool LoadCard();
  // Inserts the card when it is not stored yet (the data module then assigns
  // its card ID and issue date), else updates it; the card is stored after.
  bool SaveCard();
  // Takes every field of `card` except the person ID and the Stored flag,
  // which stay the member's.
  void SetCard(const MemberCard& card);

  // Reads the person into the member. A database failure is shown (plain
  // box); it, or a person that no longer exists, gives nullptr.
  const QELDB::PersonInfo* GetPersonInfo();
  // Reads the person's group into the member; failures as GetPersonInfo.
  const QELDB::GroupInfo* GetGroupInfo();

  // Fills the header fields of CardImage (under CardMutex) from the card and
  // the person. False, and the image untouched, when the card is not stored,
  // the person cannot be read or the card cannot be on a card. The image may
  // then still hold another member's header: a card write may be requested
  // only when this AND QelTrProgram::WriteCardExercises returned true.
  bool WriteCardHeader();

  const QString& PersonID() const { return personId_; }
  const MemberCard& GetCard() const { return card_; }
  bool IsCardStored() const { return card_.Stored; }
  // The person and the group as last read (empty when the read failed).
  const QELDB::PersonInfo& Person() const { return person_; }
  const QELDB::GroupInfo& Group() const { return group_; }

private:
  QString personId_;
  MemberCard card_;
  QELDB::PersonInfo person_;
  QELDB::GroupInfo group_;
};

// The card with that card ID, for the visit login. Converts to true when
// found; a database failure or a damaged row is told apart by its status.
CardReadResult LoadMemberCard(int cardId, MemberCard& card);
