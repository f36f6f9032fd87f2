#pragma once

#include <QString>

#include "core/card/cardcontrol.h"
#include "core/data/users.h"
#include "support/screenshots.h"

class QWidget;
class TDMForm;

namespace uitest {

// A database of the current schema with the shipped machine catalogue in the test's data
// folder, registered as the alias "QelDB" and made the preferred one.
void CreateDefaultDatabase();

// What a database in use has: the administrator "admin" (password "pw", person ADMINAAA) and the
// defined exercise "Leg Press", so a main window's start-up checks go straight to the login.
void AddAdministratorAndExercise(TDMForm& dm);

// Rows of the connected database for the tree of groups and persons, and a login (password "pw").
void AddGroup(const char* id, const char* name);
void AddPerson(const char* id, const char* group, const char* lastName, const char* firstName);
void AddLogin(const char* name, const char* personID, AccessLevel level);

// A card control on the scripted PC/SC service with one reader that reports itself empty, and a
// short status wait.
// The control is destroyed after every test.
CardControlOptions FakeCardOptions();

using testsupport::SaveScreenshot;

} // namespace uitest
