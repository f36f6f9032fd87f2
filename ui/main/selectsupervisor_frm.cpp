/*
 * Asks for a replacement supervisor in a dialog of fixed size and turns the chosen row into an
 * index of the caller's list. The constructor leaves the pick list empty, so FillSupervisors has
 * to run before the dialog is shown. GetSelectedIndex gives the current row even after Cancel, so
 * the caller must also look at the dialog's result.
 */
#include "ui/main/selectsupervisor_frm.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/config/strtable.h"
#include "ui/main/editor_widgets.h"

namespace {

constexpr int kNotSelectedText = 10138;

// One label holds all the lines; as plain text it keeps the joined line breaks and shows markup
// characters literally.
QLabel* makeTextBlock(const QStringList& lines, QWidget* parent) {
  auto* block = new QLabel(lines.join(QLatin1Char('\n')), parent);
  block->setTextFormat(Qt::PlainText);
  block->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return block;
}

} // namespace

TSelectSupervisorForm::TSelectSupervisorForm(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("SelectSupervisorForm"));
  setWindowTitle(QStringLiteral("Select Supervisor"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));

  QLabel* warning = makeTextBlock({QStringLiteral("The Person, you want do delete,  can "),
                                   QStringLiteral("be a supervisor for some of clients. ")},
                                  this);
  QFont bold = warning->font();
  bold.setBold(true);
  warning->setFont(bold);
  QLabel* request = makeTextBlock({QStringLiteral("Please choose a supervisor for potencial "),
                                   QStringLiteral("orphan clients left when person is removed "),
                                   QStringLiteral("or click 'Cancel'  to cancel deletion.")},
                                  this);

  SupervisorComboBox = new QComboBox(this);
  SupervisorComboBox->setObjectName(QStringLiteral("SupervisorComboBox"));
  SupervisorComboBox->setEditable(false);
  // The list's size hint follows its widest entry after every refill, which fitToContents relies
  // on.
  SupervisorComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);

  const DialogButtons buttons = MakeDialogButtons(this, QStringLiteral("&Ok"), QStringLiteral("Button1"),
                                                  QStringLiteral("&Cancel"), QStringLiteral("Button2"));
  Button1 = buttons.accept;
  Button2 = buttons.cancel;
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  auto* choice = new QHBoxLayout;
  choice->addWidget(MakeBuddyLabel(QStringLiteral("&New Supervisor"), SupervisorComboBox, this));
  choice->addWidget(SupervisorComboBox, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(warning);
  layout->addWidget(request);
  layout->addLayout(choice);
  layout->addLayout(buttons.row);

  fitToContents();
}

void TSelectSupervisorForm::fitToContents() {
  // The names decide the width of the pick list; the dialog grows with them, never cuts them.
  layout()->invalidate();
  // 308 x 170 is the lower bound for each dimension separately: a hint of 400 x 150 gives 400 x
  // 170.
  setFixedSize(sizeHint().expandedTo(QSize(308, 170)));
}

void TSelectSupervisorForm::FillSupervisors(const std::vector<User>& supervisors) {
  // Clearing first keeps a second call from appending to the old names, which would break the
  // match between rows and indexes.
  SupervisorComboBox->clear();
  SupervisorComboBox->addItem(QStringLiteral("--------- ") + LoadStr(kNotSelectedText) +
                              QStringLiteral(" ---------"));
  for (const User& supervisor : supervisors) {
    SupervisorComboBox->addItem(supervisor.UserName);
  }
  SupervisorComboBox->setCurrentIndex(0);
  fitToContents();
}

void TSelectSupervisorForm::showEvent(QShowEvent* event) {
  // Measured again before showing, since the font or style may have changed the size hint after
  // filling.
  fitToContents();
  QDialog::showEvent(event);
}

int TSelectSupervisorForm::GetSelectedIndex() const {
  // An unfilled list has the current index -1, which the subtraction below would turn into -2.
  if (SupervisorComboBox->count() == 0) {
    return -1;
  }
  // The entry for nobody shifts the supervisors down by one: row 0 gives -1, row 1 gives 0 and row
  // 3 gives 2.
  return SupervisorComboBox->currentIndex() - 1;
}
