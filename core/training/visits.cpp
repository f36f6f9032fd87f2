/*
 * Logs members in and out when their card is presented and remembers the visit closed last. A
 * presentation looks up the member card, then closes an open visit, resumes one whose exercises
 * still wait to be stored, or starts a new one. UpdateVisit saves a changed copy before the list
 * sees it. The person tree, the current visit, the performed-records flag and the awaited visit
 * IDs are shared by the whole process, while the visits and cards belong to one Visits object.
 */
#include "core/training/visits.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/card/cardimage.h"
#include "core/config/settings.h"
#include "core/data/dmform.h"
#include "core/training/member.h"
#include "platform/datetime.h"
#include "platform/messagebox.h"

namespace {

VisitPersonTree* g_tree = nullptr;
std::optional<ClosedVisit> g_currentVisit;
bool g_performedRecords = false;
std::set<int> g_awaitingExercises; // visit IDs

constexpr double SecondsPerDay = 86400.0;

// A TDateTime counts days, so 0.5 gives 43200. Rounding to the nearest second keeps floating-point
// noise from costing a second in the differences below.
qint64 WholeSeconds(platform::TDateTime value) { return std::llround(value * SecondsPerDay); }

} // namespace

void SetVisitPersonTree(VisitPersonTree* tree) { g_tree = tree; }
VisitPersonTree* GetVisitPersonTree() { return g_tree; }

bool GetVisitNodeText(const QString& personID, QString& text) {
  if (g_tree == nullptr)
    return false;
  const std::optional<QString> found = g_tree->PersonText(personID);
  if (!found)
    return false;
  text = *found;
  return true;
}

// Copying the visit also copies its pointer to the caller's card. It is turned to the own copy
// here, and again in the copy constructor and the assignment, so it never outlives its target.
ClosedVisit::ClosedVisit(const VisitData& visit, const MemberCard& card) : Visit(visit), Card(card) {
  Visit.Card = &Card;
}

ClosedVisit::ClosedVisit(const ClosedVisit& other) : Visit(other.Visit), Card(other.Card) {
  Visit.Card = &Card;
}

ClosedVisit& ClosedVisit::operator=(const ClosedVisit& other) {
  Visit = other.Visit;
  Card = other.Card;
  Visit.Card = &Card;
  return *this;
}

const std::optional<ClosedVisit>& CurrentVisit() { return g_currentVisit; }
bool CardHadPerformedRecords() { return g_performedRecords; }

void ResetCurrentVisit() {
  g_currentVisit.reset();
  g_performedRecords = false;
}

bool ExercisesAwaited(int visitID) { return g_awaitingExercises.contains(visitID); }
void NoteExercisesStored(int visitID) { g_awaitingExercises.erase(visitID); }

std::optional<int> CardNumberOfImage(const QString& idDigits) {
  bool ok = false;
  // Leading zeros are dropped because the base is fixed at 10: "0000012345" gives 12345.
  // "2147483648" is one too large for an int and gives none.
  const int number = idDigits.toInt(&ok, 10);
  if (!ok)
    return std::nullopt;
  return number;
}

QString DurationText(qint64 seconds) {
  // A negative duration is shown as "00:00:00". 90061 seconds give 25 hours with 61 seconds left,
  // so "25:01:01".
  seconds = std::max<qint64>(seconds, 0);
  const qint64 hours = seconds / 3600;
  const qint64 minutes = (seconds % 3600) / 60;
  const qint64 rest = seconds % 60;
  return QStringLiteral("%1:%2:%3")
      .arg(hours, 2, 10, QLatin1Char('0'))
      .arg(minutes, 2, 10, QLatin1Char('0'))
      .arg(rest, 2, 10, QLatin1Char('0'));
}

qint64 VisitSeconds(platform::TDateTime login, platform::TDateTime logout) {
  return std::max<qint64>(WholeSeconds(logout) - WholeSeconds(login), 0);
}

qint64 SecondsOutOfValidHours(platform::TDateTime login, platform::TDateTime logout, int startHour,
                              int endHour) {
  const qint64 in = WholeSeconds(login);
  const qint64 out = std::max(WholeSeconds(logout), in);
  const qint64 day = WholeSeconds(platform::DateOf(login));
  const qint64 start = day + qint64(startHour) * 3600;
  const qint64 end = day + qint64(endHour) * 3600;
  // In at 07:30, out at 09:00, with valid hours 8 to 20: the overlap is 3600 of 5400 seconds, so
  // 1800 lie outside. Without an overlap the difference is negative and becomes 0, which leaves
  // the whole visit outside.
  const qint64 overlap = std::max<qint64>(std::min(out, end) - std::max(in, start), 0);
  return (out - in) - overlap;
}

Visits::Visits(std::function<QString()> askComments) : askComments_(std::move(askComments)) {
  // The awaited IDs outlive any one list, so a new list must drop those of an earlier one.
  g_awaitingExercises.clear();
}

QString Visits::FindPersonText(const VisitData& visit) const {
  QString text;
  GetVisitNodeText(visit.PersonID, text);
  return text;
}

bool Visits::LoginCard(LoginMode mode) { return LoginCard(CopyOfCardImage(), mode); }

bool Visits::LoginCard(const ::Card& image, LoginMode mode) {
  // Comes before every check, so a card that is refused leaves no current visit from the
  // presentation before it.
  ResetCurrentVisit();
  const QString digits = image.CardIDText();
  const int performedRecords = image.performedRecordCount;
  const std::optional<int> cardNumber = CardNumberOfImage(digits);
  if (!cardNumber)
    return false;
  MemberCard card;
  const CardReadResult found = LoadMemberCard(*cardNumber, card);
  // A failed lookup is shown to the user; a card that is merely unknown returns false without a
  // message.
  if (found.failed())
    platform::ShowError(found.message);
  if (!found)
    return false;

  auto open = std::find_if(visits_.begin(), visits_.end(), [&](const VisitData& visit) {
    return visit.Card != nullptr && visit.Card->CardID == card.CardID && visit.Login != 0 &&
           visit.Logout == 0;
  });
  if (open != visits_.end()) {
    // Right after a write the member is only logged in, never out.
    if (mode == LoginMode::LoginOnly)
      return true;
    UpdateVisit(*open, performedRecords != 0);
    return true;
  }
  if (VisitData* awaiting = AwaitingVisit(card.CardID)) {
    // A failed store left the records on the card: they belong to that visit, which was logged
    // out already. Logging the card in and out again would make a second, empty visit.
    VisitData stored = *awaiting;
    // The row is read into a copy, which only tests that it still exists and leaves the list's
    // entry alone. If any of the three conditions fails, the wait ends and the card is logged in
    // as usual.
    if (mode == LoginMode::LoginOrLogout && performedRecords != 0 && DMForm->ReadVisit(stored)) {
      ResumeVisit(*awaiting);
      return true;
    }
    NoteExercisesStored(awaiting->VisitID);
  }
  // A new visit joins the list only once its row exists.
  cards_.push_back(card);
  VisitData visit;
  visit.Card = &cards_.back();
  visit.PersonID = card.PersonID;
  try {
    UpdateVisit(visit, mode == LoginMode::LoginOrLogout && performedRecords != 0);
  } catch (...) {
    // The visit has not joined the list yet, so the card is all there is to take back.
    cards_.pop_back();
    throw;
  }
  visits_.push_back(visit);
  return true;
}

VisitData* Visits::AwaitingVisit(int cardID) {
  // Searched from the newest visit back, as one card can have several visits in the list.
  for (auto visit = visits_.rbegin(); visit != visits_.rend(); ++visit)
    if (visit->Card != nullptr && visit->Card->CardID == cardID && ExercisesAwaited(visit->VisitID))
      return &*visit;
  return nullptr;
}

void Visits::ResumeVisit(const VisitData& visit) {
  if (g_tree != nullptr)
    g_tree->SelectPerson(visit.PersonID);
  // Nothing is saved here: the visit already has its logout, and only its exercises are still to
  // be stored.
  g_performedRecords = true;
  g_currentVisit.emplace(visit, *visit.Card);
}

QString Visits::VisitComments() {
  if (TrainingSession_PromptForComments && askComments_)
    return askComments_();
  return QStringLiteral("0");
}

void Visits::UpdateVisit(VisitData& visit, bool performedRecords) {
  const platform::TDateTime now = platform::Now();
  VisitData changed = visit;
  // An ID of -1 marks a visit that has no row yet, so this branch is the login and the other one
  // the logout.
  if (changed.VisitID == -1) {
    changed.Login = now;
    changed.StartHour = changed.Card->StartHour;
    changed.EndHour = changed.Card->EndHour;
    if (performedRecords) {
      // Trained without logging in first: in and out at once.
      changed.Logout = now;
      changed.Comments = VisitComments();
    }
    DMForm->SaveVisit(changed, true);
    visit = changed;
    // The tree is told once the row exists, so the "has visits" it shows is true.
    if (g_tree != nullptr)
      g_tree->NoteVisit(visit.PersonID);
  } else {
    if (g_tree != nullptr)
      g_tree->SelectPerson(visit.PersonID);
    changed.Logout = now;
    changed.Comments = VisitComments();
    DMForm->SaveVisit(changed, false);
    // Assigned only after the save, so an exception from it leaves the listed visit open and the
    // logout can be tried again.
    visit = changed;
  }
  // A plain login stops here with no current visit. A logout, or a login and logout in one,
  // becomes the current visit.
  if (visit.Logout != 0) {
    g_performedRecords = performedRecords;
    g_currentVisit.emplace(visit, *visit.Card);
    // Awaited until they are stored: the card keeps them until then.
    if (performedRecords)
      g_awaitingExercises.insert(visit.VisitID);
    else
      g_awaitingExercises.erase(visit.VisitID);
  }
}
