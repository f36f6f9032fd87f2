/*
 * Holds one visit with its card and its planned and performed exercises, strength and bike apart.
 * The exercises come from a card image, from the database or from the caller, and each path ends
 * by pairing planned with performed ones by name. A visit taken from the card is also stored in
 * the database at once, while one read back from the database is not written again. The pairs
 * point into the exercise vectors and the visit points at the card member, so both links must be
 * renewed whenever their targets are replaced.
 */
#include "core/training/personvisit.h"

#include <exception>

#include "core/card/cardimage.h"
#include "core/data/dmform.h"
#include "core/data/qeldberror.h"
#include "core/training/visits.h"
#include "platform/db.h"
#include "platform/messagebox.h"

namespace {

constexpr std::uint8_t StrengthKind = 'S';
constexpr std::uint8_t BikeKind = 'M';
constexpr std::uint8_t StrengthTag = 11;
constexpr std::size_t TagByte = 31;

// The tag sits in the upper six bits of byte 31 and the shift drops the lower two, so the byte
// values 44 to 47 all give 11 and pass.
bool IsStrengthRecord(std::span<const std::uint8_t> record) {
  return record[0] == StrengthKind && (record[TagByte] >> 2) == StrengthTag;
}

// Decodes the records of one area into the strength and bike lists, each exercise keeping its
// position on the card.
template <class Strength, class Bike, class Record>
void DecodeRecords(int count, Record recordAt, std::vector<Strength>& strength, std::vector<Bike>& bikes) {
  for (int i = 0; i < count; ++i) {
    const auto record = recordAt(i);
    // A bike record is recognised by its kind byte alone, a strength record by kind and tag.
    // Records of neither sort, and those whose ReadCardRecord fails, are skipped without ending
    // the loop.
    if (record[0] == BikeKind) {
      Bike exercise;
      if (exercise.ReadCardRecord(record)) {
        // The index is the record's place on the card, not in the list: if record 0 is a bike and
        // record 1 a strength exercise, the first strength entry has index 1.
        exercise.index = static_cast<qint16>(i);
        bikes.push_back(std::move(exercise));
      }
    } else if (IsStrengthRecord(record)) {
      Strength exercise;
      if (exercise.ReadCardRecord(record)) {
        exercise.index = static_cast<qint16>(i);
        strength.push_back(std::move(exercise));
      }
    }
  }
}

// Makes one pair for each planned exercise, in planned order. The first performed exercise of the
// same name wins, so two planned ones sharing a name get the same partner, and a performed one
// without a planned namesake appears in no pair. The pairs hold addresses of vector elements, so
// any change to those vectors calls for pairing again.
template <class Pairs, class Planned, class Performed>
void Pair(Pairs& pairs, const std::vector<Planned>& planned, const std::vector<Performed>& performed) {
  pairs.clear();
  for (const Planned& exercise : planned) {
    typename Pairs::value_type pair;
    pair.planned = &exercise;
    for (const Performed& done : performed) {
      if (done.name == exercise.name) {
        pair.performed = &done;
        break;
      }
    }
    pairs.push_back(pair);
  }
}

} // namespace

PersonVisit::PersonVisit() { visit_.Card = &card_; }

void PersonVisit::SetCard(const MemberCard& card) {
  card_ = card;
  visit_.Card = &card_;
}

void PersonVisit::LoadFromCard() { LoadFromCard(CopyOfCardImage()); }

void PersonVisit::LoadFromCard(const ::Card& image) {
  const std::optional<ClosedVisit>& current = CurrentVisit();
  valid_ = current.has_value();
  // Without a current visit only valid_ changes; the card, visit and exercises from an earlier
  // load stay in place.
  if (!valid_)
    return;
  card_ = current->Card;
  visit_ = current->Visit;
  // Copying the visit also copied its Card pointer, which has to lead to this object's own card
  // instead.
  visit_.Card = &card_;
  DecodeCardExercises(image);
  // The visit is reported as stored only after a successful save; on failure the reason stays in
  // storeError_.
  if (StoreExercises())
    NoteExercisesStored(visit_.VisitID);
}

void PersonVisit::DecodeCardExercises() { DecodeCardExercises(CopyOfCardImage()); }

void PersonVisit::DecodeCardExercises(const ::Card& image) {
  plannedQel_.clear();
  performedQel_.clear();
  plannedMonark_.clear();
  performedMonark_.clear();
  // The count comes from the card image, so it is capped at the number of records the area can
  // hold before any record is read.
  DecodeRecords(
      std::min<int>(image.programRecordCount, MaxProgramRecords),
      [&](int i) { return image.ProgramRecord(i); }, plannedQel_, plannedMonark_);
  DecodeRecords(
      std::min<int>(image.performedRecordCount, MaxPerformedRecords),
      [&](int j) { return image.PerformedRecord(j); }, performedQel_, performedMonark_);
  PairExercises();
  loaded_ = true;
}

void PersonVisit::PairExercises() {
  Pair(qelPairs_, plannedQel_, performedQel_);
  Pair(monarkPairs_, plannedMonark_, performedMonark_);
}

void PersonVisit::SetExercises(std::vector<Qel_Training_Exercise> planned,
                               std::vector<Qel_Performed_Exercise> performed,
                               std::vector<Monark_Training_Exercise> plannedBikes,
                               std::vector<Monark_Performed_Exercise> performedBikes) {
  plannedQel_ = std::move(planned);
  performedQel_ = std::move(performed);
  plannedMonark_ = std::move(plannedBikes);
  performedMonark_ = std::move(performedBikes);
  // Pairing has to come after all four moves, since the old pairs point into the storage just
  // replaced.
  PairExercises();
  loaded_ = true;
}

// Saves both kinds of exercise under the visit's ID and turns every failure into a false result
// with a text in storeError_. Both results are reset first, so an earlier attempt cannot show
// through.
bool PersonVisit::StoreExercises() {
  stored_ = false;
  storeError_.clear();
  // Runs inside the reader's report: nothing may leave here as an exception.
  try {
    stored_ = DMForm->SaveVisitExercises(visit_.VisitID, card_, plannedMonark_, performedMonark_, plannedQel_,
                                         performedQel_);
    if (!stored_)
      storeError_ = QStringLiteral("The exercises of visit %1 could not be stored.").arg(visit_.VisitID);
  } catch (const platform::DbError& error) {
    storeError_ = error.message();
  } catch (const QELDBError& error) {
    storeError_ = error.Message;
  } catch (const std::exception& error) {
    storeError_ = QString::fromLocal8Bit(error.what());
  } catch (...) {
    storeError_ = QStringLiteral("The exercises of visit %1 could not be stored.").arg(visit_.VisitID);
  }
  return stored_;
}

// Expects the visit ID to be set in visit_ beforehand, as LoadLastVisit and LoadVisit do. When the
// visit is not found it returns before the lists are cleared, so the previous exercises remain.
bool PersonVisit::ReadStoredVisit() {
  visit_.Card = &card_;
  if (!DMForm->ReadVisit(visit_))
    return false;
  visit_.PersonID = card_.PersonID;
  plannedQel_.clear();
  performedQel_.clear();
  plannedMonark_.clear();
  performedMonark_.clear();
  DMForm->ReadVisitExercises(visit_.VisitID, plannedQel_, performedQel_);
  DMForm->ReadVisitMonarkExercises(visit_.VisitID, plannedMonark_, performedMonark_);
  PairExercises();
  loaded_ = true;
  return true;
}

// Searches by the ID of the card held here, so the card must be set first.
bool PersonVisit::LoadLastVisit() {
  int visitID = 0;
  if (!DMForm->GetLastVisitID(card_.CardID, visitID))
    return false;
  visit_.VisitID = visitID;
  return ReadStoredVisit();
}

bool PersonVisit::LoadVisit(int visitID) {
  visit_.VisitID = visitID;
  return ReadStoredVisit();
}

const QELDB::PersonInfo* PersonVisit::GetPersonInfo() {
  person_ = QELDB::PersonInfo{};
  try {
    DMForm->ReadPersonInfo(card_.PersonID, person_);
  } catch (const QELDBError& error) {
    person_ = QELDB::PersonInfo{};
    platform::ShowError(error.Message);
    return nullptr;
  }
  return person_.ID.isEmpty() ? nullptr : &person_;
}

const QELDB::GroupInfo* PersonVisit::GetGroupInfo() {
  group_ = QELDB::GroupInfo{};
  // The person is read only when no group ID is at hand; otherwise the one from the last read is
  // used.
  if (person_.GroupID.isEmpty() && GetPersonInfo() == nullptr)
    return nullptr;
  try {
    DMForm->ReadGroupInfo(person_.GroupID, group_);
  } catch (const QELDBError& error) {
    group_ = QELDB::GroupInfo{};
    platform::ShowError(error.Message);
    return nullptr;
  }
  return group_.ID.isEmpty() ? nullptr : &group_;
}
