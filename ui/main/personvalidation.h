#pragma once

#include <QString>

#include <functional>

// The checks of the person editor's OK, in their order, as a function of what the boxes hold.

struct PersonEditorInput {
  QString firstName;
  QString lastName;
  bool male = false;
  bool female = false;
  QString loginName;
  QString previousLoginName; // the login's name when the editor opened; empty: no login yet
  QString password;
  QString confirmation;
};

struct PersonEditorVerdict {
  // The string-table number of the information box that refuses the input; 0: accepted.
  int refusal = 0;
  // Whether the boxes are copied into the person and its login (they are once names and
  // gender pass, even when a login check refuses afterwards).
  bool copyIntoRecords = false;
  // Whether the login gets a new stored password from the password box.
  bool setPassword = false;

  bool operator==(const PersonEditorVerdict&) const = default;
};

// `loginNameExists` is asked only for a login name that differs from the previous one.
PersonEditorVerdict CheckPersonEditorInput(const PersonEditorInput& input,
                                           const std::function<bool(const QString&)>& loginNameExists);
