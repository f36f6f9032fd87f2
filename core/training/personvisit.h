#pragma once

#include <QString>

#include <vector>

#include "core/card/exercises.h"
#include "core/data/membercard.h"
#include "core/data/qeldb.h"
#include "core/data/visitdata.h"

class Card;

// A planned exercise with the performed exercise of the same name in the same visit, or none.
template <class Planned, class Performed> struct ExercisePair {
  const Planned* planned = nullptr;
  const Performed* performed = nullptr;
};
using Qel_Exercises_Bonded = std::vector<ExercisePair<Qel_Training_Exercise, Qel_Performed_Exercise>>;
using Monark_Exercises_Bonded =
    std::vector<ExercisePair<Monark_Training_Exercise, Monark_Performed_Exercise>>;

// One visit with its planned and performed exercises, built from the card or read back from the
// database. The visit's member card is the PersonVisit's own copy.
class PersonVisit {
public:
  PersonVisit();
  PersonVisit(const PersonVisit&) = delete;
  PersonVisit& operator=(const PersonVisit&) = delete;

  // Builds the visit from the current visit and the card read and stores its exercises; valid
  // when a visit was closed by the last presentation. Whether the exercises were stored is
  // IsStored(); once they are, the visit awaits them no longer.
  void LoadFromCard(const ::Card& card);
  // The same with a copy of CardImage.
  void LoadFromCard();
  // Fills the four exercise lists from the card and pairs them.
  void DecodeCardExercises(const ::Card& card);
  // The same with a copy of CardImage.
  void DecodeCardExercises();
  // Pairs each planned exercise with the first performed one of exactly the same name.
  void PairExercises();
  // Stores every exercise with the visit, all or none; false (with StoreError) when they are not.
  bool StoreExercises();
  // The last stored visit of the member card (set it first with SetCard); false when none.
  bool LoadLastVisit();
  // A stored visit; false when it cannot be read.
  bool LoadVisit(int visitID);
  // The person of the member card and the person's group; a failure is shown and gives nullptr.
  const QELDB::PersonInfo* GetPersonInfo();
  const QELDB::GroupInfo* GetGroupInfo();

  void SetCard(const MemberCard& card);
  const MemberCard& Card() const { return card_; }
  const VisitData& Visit() const { return visit_; }
  VisitData& Visit() { return visit_; }
  const QELDB::PersonInfo& Person() const { return person_; }
  const QELDB::GroupInfo& Group() const { return group_; }

  const std::vector<Qel_Training_Exercise>& PlannedQel() const { return plannedQel_; }
  const std::vector<Qel_Performed_Exercise>& PerformedQel() const { return performedQel_; }
  const std::vector<Monark_Training_Exercise>& PlannedMonark() const { return plannedMonark_; }
  const std::vector<Monark_Performed_Exercise>& PerformedMonark() const { return performedMonark_; }
  // Replace the lists (a visit built by other means); the pairs are made again.
  void SetExercises(std::vector<Qel_Training_Exercise> planned, std::vector<Qel_Performed_Exercise> performed,
                    std::vector<Monark_Training_Exercise> plannedBikes,
                    std::vector<Monark_Performed_Exercise> performedBikes);

  const Qel_Exercises_Bonded& QelPairs() const { return qelPairs_; }
  const Monark_Exercises_Bonded& MonarkPairs() const { return monarkPairs_; }

  bool IsLoaded() const { return loaded_; }
  bool IsValid() const { return valid_; }
  // Whether the exercises read from the card are in the database.
  bool IsStored() const { return stored_; }
  const QString& StoreError() const { return storeError_; }

private:
  bool ReadStoredVisit();

  MemberCard card_;
  QELDB::PersonInfo person_;
  QELDB::GroupInfo group_;
  VisitData visit_;
  std::vector<Qel_Training_Exercise> plannedQel_;
  std::vector<Qel_Performed_Exercise> performedQel_;
  std::vector<Monark_Training_Exercise> plannedMonark_;
  std::vector<Monark_Performed_Exercise> performedMonark_;
  Qel_Exercises_Bonded qelPairs_;
  Monark_Exercises_Bonded monarkPairs_;
  bool loaded_ = false;
  bool valid_ = false;
  bool stored_ = false;
  QString storeError_;
};
