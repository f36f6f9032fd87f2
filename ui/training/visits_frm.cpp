/*
 * Shows the visits of a Visits object as a five-column list in a small tool window. The
 * constructor builds the window with an empty list; RefreshList throws the rows away and builds
 * them again, so a change in the visits appears with the next call of it. The rows hold formatted
 * text and a picture, no pointers to the visits.
 */
#include "ui/training/visits_frm.h"

#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/card/cardimage.h"
#include "core/config/dateformat.h"
#include "core/training/visits.h"

namespace {

// Image 0 a private card, 1 a public card.
QIcon CardTypeIcon(int type) {
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(40, 40, 40));
  painter.setBrush(type == PublicCard ? QColor(70, 150, 230) : QColor(240, 190, 60));
  // The one-pixel pen is centred on the outline, so an edge at 1.5 fills pixel 1 instead of
  // blurring over two.
  painter.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 2, 2);
  painter.setBrush(QColor(230, 230, 230));
  painter.drawRect(QRectF(3.5, 5.5, 3, 2.5));
  return QIcon(picture);
}

} // namespace

TVisitsForm::TVisitsForm(QWidget* owner, const Visits* visits)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint),
      VisitsListView(new QTreeWidget), visits_(visits) {
  setObjectName(QStringLiteral("VisitsForm"));
  setWindowTitle(QStringLiteral("Active Visits"));
  setProperty("helpContext", VisitsHelpContext);
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  VisitsListView->setObjectName(QStringLiteral("VisitsListView"));
  VisitsListView->setAccessibleName(QStringLiteral("Active visits"));
  VisitsListView->setRootIsDecorated(false);
  VisitsListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  VisitsListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  VisitsListView->header()->setSectionsClickable(false);
  VisitsListView->setHeaderLabels({QStringLiteral("Card ID"), QStringLiteral("Visit ID"),
                                   QStringLiteral("Person Name "), QStringLiteral("Logged in"),
                                   QStringLiteral("Logged out")});
  // The card ID column is wider than its 100 of old: the card-type picture shares it.
  const int widths[] = {118, 60, 170, 140, 140};
  // The five widths, the five header labels and the column numbers used in RefreshList belong
  // together; a new column has to be added in all of them.
  for (int column = 0; column < 5; ++column)
    VisitsListView->setColumnWidth(column, widths[column]);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(VisitsListView);
  resize(635, 190);
}

void TVisitsForm::RefreshList() {
  // Painting is off until the list is complete, so the emptied list does not flicker.
  VisitsListView->setUpdatesEnabled(false);
  VisitsListView->clear();
  if (visits_ != nullptr) {
    for (const VisitData& visit : visits_->GetVisits()) {
      // A visit without a card is still listed, with card ID 0 and the private card's picture.
      const int cardID = visit.Card != nullptr ? visit.Card->CardID : 0;
      auto* row = new QTreeWidgetItem(VisitsListView, {FormatCardID(cardID), QString::number(visit.VisitID),
                                                       visits_->FindPersonText(visit),
                                                       DateTimeToStr(visit.Login), QString()});
      row->setIcon(0, CardTypeIcon(visit.Card != nullptr ? int(visit.Card->CardType) : int(PrivateCard)));
      // A logout of 0 means that the member is still in, and the last column stays empty.
      if (visit.Logout != 0)
        row->setText(4, DateTimeToStr(visit.Logout));
    }
  }
  VisitsListView->setUpdatesEnabled(true);
}
