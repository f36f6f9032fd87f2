#pragma once

#include <QImage>
#include <QString>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/card/exercises.h"
#include "core/config/machinesingym.h"
#include "core/data/basedmform.h"
#include "core/data/dbnodesinfo.h"
#include "core/data/findpersonflags.h"
#include "core/data/keyallocator.h"
#include "core/data/membercard.h"
#include "core/data/trprogramdata.h"
#include "core/data/users.h"
#include "core/data/visitdata.h"

// The data module of the main program: the connection and groups and persons
// of TBaseDMForm, the key allocator, and the operations of every other area.
// One instance, DMForm, used on the GUI thread only; while it exists it is the settings' store
// of machines and defined exercises.
class TDMForm : public TBaseDMForm, public MachinesInGym::Store {
public:
  explicit TDMForm(QObject* owner = nullptr);
  ~TDMForm() override;

  // Sets the three flags of the node's person.
  void GetPersonFlags(DBNodesInfo::PersonNodeInfo& node);
  // Deletes the person's programs, card, current-program link and login, in
  // one transaction, after the testref check (QELDBError when the person may
  // not be removed). The Persons row and the visits stay.
  bool DeletePersonData(const QString& personId);
  // The key for a new row of `tableName`; never 0: a failed allocation throws
  // platform::DbError.
  int NextKey(const QString& tableName);
  // The first of `count` consecutive keys for new rows of `tableName`, taken at once; throws as NextKey.
  int NextKeys(const QString& tableName, int count);

  bool IsReady() override { return true; }
  bool LocateKey(const QString& value, const QString& table, const QString& keyFields) override;
  void AfterConnect(const QString& alias) override;
  void BeforeDisconnect() override { keyCtrl_.reset(); }
  void SetTablesActive(bool active) override { tablesActive_ = active; }
  bool TablesActive() const { return tablesActive_; }

  // @area cards-programs
  // The card of the given CardID, resp. of the person. Converts to true when found; a database failure
  // or a damaged card row is a failed result with its message (never an exception), so "no card" and
  // "could not read" stay apart.
  CardReadResult ReadCardByCardID(int cardID, MemberCard& card, QString& personID);
  CardReadResult ReadCardByPersonID(QString& personID, MemberCard& card);
  CardReadResult ReadCard(platform::DbQuery& query, MemberCard& card, QString& personID);
  // Inserts the person's card (setting CardID and CardIssued) or updates it (both kept).
  bool SaveCard(const QString& personID, MemberCard& card, bool insert);
  // Every TrProgs row of the person, by ID.
  bool LoadTrProgramRows(const QString& personID, std::vector<TrProgramData>& programs);
  bool GetCurrentTrProgramName(const QString& personID, QString& name);
  // Makes the person's program of that name the current one; false, and the current one kept, when
  // the person has no program of that name.
  bool SetCurrentTrProgram(const QString& personID, const QString& name);
  // Inserts (setting ID) or updates the TrProgs row; sets LastUpdated to today.
  bool SaveTrProgram(const QString& personID, TrProgramData& data, bool insert);
  // The program row and all its exercises (the active ones, by kind) in one transaction: on failure
  // the old row and the old exercises stay and `data` is unchanged.
  bool SaveTrProgramWithExercises(const QString& personID, TrProgramData& data, bool insert,
                                  const TrExerciseList& exercises);
  // Replaces the program's exercises by the active ones of the list, in one transaction.
  bool SaveProgramExercises(int programID, const TrExerciseList& exercises);
  bool DeleteTrProgram(int programID);
  // Append the program's stored exercises; true when the list is not empty afterwards.
  bool LoadQelExercises(int programID, TrExerciseList& exercises);
  bool LoadMonarkExercises(int programID, TrExerciseList& exercises);
  bool SaveQelExercise(int programID, const Qel_Training_Exercise& exercise);
  bool SaveMonarkExercise(int programID, const Monark_Training_Exercise& exercise);
  // Deletes the program's strength and bike exercises; false when either delete failed.
  bool DeleteProgramExercises(int programID);
  bool DeleteQelProgramExercises(int programID);
  // Deletes the rows of `table` whose `column` equals `value`; false on any failure.
  bool DeleteRows(const QString& table, const QVariant& value, const QString& column);
  // @area machines
  // The machines present in the gym; false when there is none.
  bool LoadMachines(std::map<int, MachinesInGym::Machine>& machines) override;
  // The defined exercises in the gym's order, without those whose machine is not in MachineMap;
  // true when any row is stored.
  bool LoadDefinedExercises(std::vector<MachinesInGym::ExercD>& exercises) override;
  // Replaces every stored defined exercise, in one transaction.
  bool SaveDefinedExercises(std::vector<MachinesInGym::ExercD> exercises) override;
  // The machine's description and picture; false (description still filled) when it has no picture or
  // the stored picture is not a valid JPEG.
  bool LoadMachinePicture(int machineID, QImage& picture, QString& description) override;
  // @area users
  bool ReadUserByName(const QString& userName, User& user);
  bool ReadUserByID(const QString& personID, User& user);
  // Inserts the user when previousUserName is empty, else updates the row of that name (not its ID).
  // False, and nothing written, when the password is not a verifier, unless it is an update that
  // writes back the very value the row holds (an empty or clear password of an earlier version).
  bool SaveUser(const QString& previousUserName, const User& user);
  bool LoadSupervisors(std::vector<User>& supervisors);
  bool SetLastLogin(const User& user);
  bool ReplaceSupervisor(const QString& previousSupervisorID, const QString& newSupervisorID);
  // @area visits
  // Inserts the visit at login (giving it its VisitID) or stores its logout and comments by VisitID;
  // a logout whose visit is not in the database throws platform::DbError.
  bool SaveVisit(VisitData& visit, bool insert);
  bool GetLastVisitID(int cardID, int& visitID);
  bool ReadVisit(VisitData& visit);
  bool SaveExerciseOnCard(int visitID, Qel_Training_Exercise& exercise);
  bool SavePerformedExercise(int visitID, Qel_Performed_Exercise& exercise);
  bool SaveMonarkExerciseOnCard(int visitID, MemberCard& card, Monark_Training_Exercise& exercise);
  bool SaveMonarkPerformedExercise(int visitID, Monark_Performed_Exercise& exercise);
  // Stores every exercise read from the card for one visit, in one transaction: the planned and
  // performed bikes, then the planned and performed strength exercises. False (nothing stored) when a
  // bike insert fails; other failures throw platform::DbError, also with nothing stored. Outside a
  // transaction of the caller's, a transaction that the server gave up for another one's change of
  // the same data is run again from its start, with keys of its own (see SetConflictAttempts), as
  // are the visit's login and logout.
  bool SaveVisitExercises(int visitID, MemberCard& card, std::vector<Monark_Training_Exercise>& plannedBikes,
                          std::vector<Monark_Performed_Exercise>& performedBikes,
                          std::vector<Qel_Training_Exercise>& planned,
                          std::vector<Qel_Performed_Exercise>& performed);
  bool ReadVisitExercises(int visitID, std::vector<Qel_Training_Exercise>& planned,
                          std::vector<Qel_Performed_Exercise>& performed);
  bool ReadVisitMonarkExercises(int visitID, std::vector<Monark_Training_Exercise>& planned,
                                std::vector<Monark_Performed_Exercise>& performed);
  // Every visit of the card with its planned strength exercises, each paired with the performed
  // exercise of the same name; appends to the containers, whose elements refer to each other.
  // `eachPaired`, when given, sees every planned exercise once its visit's exercises are all paired,
  // while they are at hand (the history grades them there).
  bool LoadCardVisits(MemberCard& card, std::list<VisitData>& visits, std::list<ExercisePerformed>& performed,
                      std::vector<ExerciseOnCard>& planned,
                      const std::function<void(ExerciseOnCard&)>& eachPaired = {});
  // Deletes the visit and everything stored under it, in one transaction.
  bool DeleteVisit(int visitID);
  // How many times the stores of a visit run their transaction while the server gives it up for
  // another user's change of the same data (a deadlock, or a change it cannot fit in); then the last
  // failure is thrown with a plain message. At least 1.
  static constexpr int kDefaultConflictAttempts = 4;
  void SetConflictAttempts(int attempts) { conflictAttempts_ = std::max(attempts, 1); }
  int ConflictAttempts() const { return conflictAttempts_; }
  // @area statistics-history
  // Machine usage over every stored performed strength set; true when a machine had sets.
  bool LoadMachineStatistics(MachineStatistics& machines);
  // The login times of finished visits, inclusive bounds (0: no bound), of one group or of all
  // (empty group ID); read it forward with next().
  platform::DbQuery QueryVisitLogins(const QString& groupID, platform::TDateTime fromDate,
                                     platform::TDateTime toDate);
  // The same logins all at once, in the statement's order, read as fast as the engine allows.
  std::vector<platform::TDateTime> VisitLogins(const QString& groupID, platform::TDateTime fromDate,
                                               platform::TDateTime toDate);
  // The person's exercise-bike exercises, planned with their performed counterpart, by visit.
  bool LoadPersonHistory(const QString& personID, MonarkHistory& history);
  // @area search
  // Searches persons with a card and a training program; the result stays until the next search.
  bool FindPersons(const User& user, const QString& firstName, const QString& lastName,
                   const QString& groupName, int days, int flags);
  // The rows of the last search, or none when no search was made.
  const FoundPersons* FoundPersonsResult() const;

protected:
  void DeletePersonOwnedRows(const QString& personId) override;

private:
  std::optional<FoundPersons> SearchResult;
  std::unique_ptr<CQelSKeyCtrl> keyCtrl_;
  bool tablesActive_ = false;
  int conflictAttempts_ = kDefaultConflictAttempts;
};

// The program's data module, created at start-up (and by tests).
extern TDMForm* DMForm;
