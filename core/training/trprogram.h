#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <memory>

#include "core/card/exercises.h"
#include "core/data/trprogramdata.h"

class Member;
class QelTrProgram;

// Where a program stands against the database: it drives the caption marks
// and whether a save inserts or updates.
enum TrProgramState : std::uint8_t { ProgramModified = 1, ProgramNew = 2, ProgramStored = 3 };

// Program names in the order of their single-byte text compared byte by byte
// (case-sensitive), as the names have always been listed; names whose text is
// the same in that code page are told apart by their characters.
struct ProgramNameLess {
  bool operator()(const QString& a, const QString& b) const;
};

// A named training program of one person.
class TrProgram {
public:
  TrProgram(const QString& personId, const TrProgramData& data, bool isNew);
  virtual ~TrProgram();

  virtual bool Save() = 0;
  virtual bool Delete() = 0;
  // Appends a line per problem; true when there is none.
  virtual bool Validate(ValidationLines& lines) const = 0;

  // A stored program becomes modified; a new one stays new. True when the
  // state changed (the editor then refreshes the program's caption).
  bool MarkModified();

  TrProgramState State() const { return state_; }
  const QString& PersonID() const { return personId_; }
  const TrProgramData& Data() const { return data_; }
  // The header fields the editor and the clipboard change; the name changes
  // only through TrSpecification::RenameProgram, the ID and the last update
  // only through a save.
  void SetUpdateTo(platform::TDateTime updateTo) { data_.UpdateTo = updateTo; }
  void SetQelLoadUpdate(int loadStep) { data_.QelLoadUpdate = loadStep; }
  void SetComments(const QString& comments) { data_.Comments = comments; }

protected:
  TrProgram(const TrProgram&) = delete;
  TrProgram& operator=(const TrProgram&) = delete;

  TrProgramState state_;
  QString personId_;
  TrProgramData data_;

private:
  friend class TrSpecification;
  void SetName(const QString& name) { data_.Name = name; }
};

// A member's programs by name (names ordered case-sensitively) and the name
// of the current one, the program that goes onto the card. Owns its programs.
class TrSpecification {
public:
  // Loads the member's programs and the current program's name. A member
  // without programs gets one new program named by the "Training Program"
  // setting "Name", which is current; nothing is stored.
  explicit TrSpecification(Member& member);
  ~TrSpecification();
  TrSpecification(const TrSpecification&) = delete;
  TrSpecification& operator=(const TrSpecification&) = delete;

  // The program's name, with " (ch)" while modified and " (n)" while new;
  // false for no program.
  bool GetProgramCaption(const TrProgram* program, QString& caption) const;
  // Saves the named program; false when there is none or the save failed.
  bool SaveProgram(const QString& name);
  // Deletes the named program from the database and from the member. False,
  // and the program kept, when there is none or the database kept it. The
  // current name is left to the caller.
  bool DeleteProgram(const QString& name);
  // Moves the program to a free new name (its own name is not free). Nothing
  // is stored and the state stays: the name is stored with the next save.
  bool RenameProgram(const QString& oldName, const QString& newName);
  // A new program with the "Training Program" defaults, or nullptr when the
  // name is taken. It is stored by its first save.
  QelTrProgram* AddProgram(const QString& name);
  int GetProgramCount() const { return static_cast<int>(programs_.size()); }
  QelTrProgram* GetProgram(const QString& name) const;

  // Makes the named (stored) program the member's current program, in
  // memory and in the database.
  bool SetCurrentProgram(const QString& name);
  const QString& CurrentProgramName() const { return currentName_; }
  void SetCurrentProgramName(const QString& name) { currentName_ = name; }
  QelTrProgram* CurrentProgram() const { return GetProgram(currentName_); }

  // The programs in name order; nullptr after the last. Deleting or renaming
  // during a walk is safe: the walk goes on after the last name returned.
  QelTrProgram* FirstProgram();
  QelTrProgram* NextProgram();

  Member& GetMember() const { return member_; }

private:
  using ProgramMap = std::map<QString, std::unique_ptr<QelTrProgram>, ProgramNameLess>;
  QelTrProgram* Walk(ProgramMap::const_iterator position);

  Member& member_;
  ProgramMap programs_;
  QString walkPosition_;
  bool walkAtEnd_ = true;
  QString currentName_;
};
