#pragma once

#include <QString>

#include <functional>

#include "core/data/membercard.h"
#include "core/data/qeldb.h"
#include "ui/reports/base_qrt.h"
#include "ui/reports/personbased_qrt.h"

namespace reporttests {

// Company settings, version and application title as a test installation has them.
void UseTestSettings(const QString& companyPhone = QStringLiteral("+358 9 123 4567"));

// A statistics-style report on the portrait base: numbered rows in the detail band.
class RowsQuickReport : public TBaseQuickReport {
public:
  explicit RowsQuickReport(int rows);
  // Set when the report is freed, so tests see who frees it.
  std::function<void()> onDestroyed;
  ~RowsQuickReport() override;

  // Rows that fill this many pages exactly.
  static int RowsForPages(int pages);

private:
  int rows_;
  int next_ = 0;
};

// A training-information-style report on the person base: set rows in its columns.
class SetsQuickReport : public TPersonBasedQuickReport {
public:
  SetsQuickReport(const MemberCard& card, const QELDB::PersonInfo& person, const QELDB::GroupInfo& group,
                  int rows);

private:
  int rows_;
  int next_ = 0;
};

MemberCard SampleCard();
QELDB::PersonInfo SamplePerson();
QELDB::GroupInfo SampleGroup();

} // namespace reporttests
