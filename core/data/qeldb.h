#pragma once

#include <QString>

#include "platform/datetime.h"

namespace QELDB {

// A group as the editors and the data module exchange it.
struct GroupInfo {
  QString ID;
  QString Name;
  QString ContactFirstName;
  QString ContactLastName;
  QString ContactPhone;
  QString AdditionalInfo;
  QString ContactEmail;

  bool operator==(const GroupInfo&) const = default;
};

// A person as the editors and the data module exchange it.
struct PersonInfo {
  QString ID;
  QString GroupID;
  QString FirstName;
  QString LastName;
  QString StreetAddress;
  QString PostCode;
  QString Town;
  QString Country; // the stored form of the country name
  QString Phone;
  QString AdditionalInfo;
  QString Email;
  platform::TDateTime DateOfBirth = 0;
  int Weight = 0; // grams
  int Height = 0; // centimetres
  QString Sex;    // "F" or "M"

  bool operator==(const PersonInfo&) const = default;
};

// One row of the tree query: a person with its group, or a group without
// persons (then the person columns are empty).
struct TreeRow {
  QString GroupID;
  QString GroupName;
  QString PersonID;
  QString LastName;
  QString FirstName;
};

} // namespace QELDB
