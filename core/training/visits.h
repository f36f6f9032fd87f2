#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <optional>

#include "core/data/membercard.h"
#include "core/data/visitdata.h"

class Card;

// What the visit logger needs of the tree of groups and persons. Persons are named by their ID
// and looked up again on every use, so a person removed from the tree while logged in leaves
// nothing dangling behind.
class VisitPersonTree {
public:
  virtual ~VisitPersonTree() = default;
  // The person's node text; none when the person is not in the tree.
  virtual std::optional<QString> PersonText(const QString& personID) = 0;
  // At a login: a person whose node already says that the card has visits is selected; otherwise
  // the flag is set and a selected node is selected again, so the selection notice carries it.
  virtual void NoteVisit(const QString& personID) = 0;
  // At a logout: the person's node is selected.
  virtual void SelectPerson(const QString& personID) = 0;
};

// The tree the visits use (not owned); none while no tree exists.
void SetVisitPersonTree(VisitPersonTree* tree);
VisitPersonTree* GetVisitPersonTree();

// The person's node text in the tree, without selecting it; false when the person is not there.
bool GetVisitNodeText(const QString& personID, QString& text);

// The visit that the last presentation of a card closed, with its own copy of the member card.
struct ClosedVisit {
  VisitData Visit; // Visit.Card points at Card
  MemberCard Card;

  ClosedVisit() = default;
  ClosedVisit(const VisitData& visit, const MemberCard& card);
  ClosedVisit(const ClosedVisit& other);
  ClosedVisit& operator=(const ClosedVisit& other);
};

// The visit closed by the last presentation, or none.
const std::optional<ClosedVisit>& CurrentVisit();
// Whether the card of the last presentation held performed records.
bool CardHadPerformedRecords();
// Forgets both (a new run of the program, or a test).
void ResetCurrentVisit();

// Whether the exercises of this visit are still to be stored: it was closed with performed
// records on its card, and no store of them has succeeded since. Its card keeps the records (it
// is not cleaned), and the next presentation of that card stores them into this same visit.
bool ExercisesAwaited(int visitID);
// The exercises of this visit are in the database.
void NoteExercisesStored(int visitID);

// How a presentation of a card is taken.
enum class LoginMode {
  LoginOrLogout, // at the desk: a member who is in is logged out
  LoginOnly      // right after writing the card: a member who is already in stays in
};

// The visits logged since the program started, with the rules of logging in and out.
class Visits {
public:
  // `askComments` answers the comments of a visit being closed (called only when the setting
  // "PromptForComments" is on). A new list awaits no visit's exercises.
  explicit Visits(std::function<QString()> askComments = {});
  Visits(const Visits&) = delete;
  Visits& operator=(const Visits&) = delete;

  // Logs the card in or out; false when the card is not recognised (its number cannot be read or
  // is not in Cards), and then nothing has changed. A database failure leaves the list as it was
  // and reaches the caller.
  // A card whose earlier visit still awaits its exercises (their store failed) and that still
  // holds performed records is not logged in again: that visit becomes the current visit once
  // more, so its exercises are stored into it. When the card holds no performed records any more,
  // or the visit's row is gone, that visit awaits nothing further and the card is taken as any other.
  bool LoginCard(const Card& card, LoginMode mode = LoginMode::LoginOrLogout);
  // The same with a copy of CardImage.
  bool LoginCard(LoginMode mode = LoginMode::LoginOrLogout);

  // The visits in order of login; elements stay where they are while the list grows.
  const std::deque<VisitData>& GetVisits() const { return visits_; }
  // The person text of the visit's person in the tree, empty when the person is not there.
  QString FindPersonText(const VisitData& visit) const;

private:
  // The login or logout step of one visit, on a copy that replaces the visit once stored.
  void UpdateVisit(VisitData& visit, bool performedRecords);
  // The last visit of this card that awaits its exercises, or none.
  VisitData* AwaitingVisit(int cardID);
  // The visit becomes the current visit again, with the card's performed records to store.
  void ResumeVisit(const VisitData& visit);
  QString VisitComments();

  std::function<QString()> askComments_;
  std::deque<MemberCard> cards_;
  std::deque<VisitData> visits_;
};

// The card number of the image's ten ID digits; none when they are not a number that fits a
// 32-bit signed integer.
std::optional<int> CardNumberOfImage(const QString& idDigits);

// The text of a duration in whole seconds: hours (whole days counting 24 each), minutes and
// seconds, each with at least two digits ("25:00:00").
QString DurationText(qint64 seconds);
// The length of a visit in whole seconds (0 when the logout is not after the login).
qint64 VisitSeconds(platform::TDateTime login, platform::TDateTime logout);
// The part of a visit outside the valid hours [start hour, end hour] of its login day, in whole
// seconds: the visit's length less its overlap with those hours, never more than the length.
qint64 SecondsOutOfValidHours(platform::TDateTime login, platform::TDateTime logout, int startHour,
                              int endHour);
