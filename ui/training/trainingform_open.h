#pragma once

#include <QString>

class QMdiArea;
class TTrainingForm;

namespace DBNodesInfo {
struct PersonNodeInfo;
}

// The training editor of the person among the children of `area`, or nullptr.
TTrainingForm* FindTrainingForm(const QMdiArea& area, const QString& personID);

// One editor per person: the person's open editor comes to the front, else a new one is opened in
// `area` at its top left. `node` is read for the call only.
TTrainingForm* OpenPersonTraining(QMdiArea& area, const QString& personText,
                                  const DBNodesInfo::PersonNodeInfo& node);

// Closes the person's editor before the person goes away; false when it stays open (its close
// question was answered No), and the person must then stay too.
bool CloseTrainingForm(QMdiArea& area, const QString& personID);
