/*
 * Checks that WidgetMessageBoxes::prepare carries a request (caption, text, icon, buttons, default
 * button) over to a QMessageBox, reading the result back from the box without showing it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "platform/messagebox.h"

namespace {

TEST(WidgetMessageBoxes, TextIsShownAsPlainTextAsItStands) {
  // The tags make the text look like HTML, which Qt's default AutoText format would render instead
  // of showing as typed.
  const QString text = QStringLiteral("CLastName=<b>Roe</b>\nCTown=<img src=\"x\">");
  QMessageBox box;
  platform::WidgetMessageBoxes::prepare(
      box, {"QEL Trevola", text, platform::MsgIcon::None, platform::MbOk, platform::MbOk});
  EXPECT_EQ(box.textFormat(), Qt::PlainText);
  EXPECT_EQ(box.text(), text);
  EXPECT_EQ(box.windowTitle(), "QEL Trevola");
  EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
  EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
  // Qt's own child label draws the text, so its format is checked as well.
  const QLabel* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(WidgetMessageBoxes, ButtonsIconAndDefaultOfTheRequest) {
  QMessageBox box;
  platform::WidgetMessageBoxes::prepare(box, {"Caption", "Sure?", platform::MsgIcon::Question,
                                              platform::MbYes | platform::MbNo, platform::MbNo});
  EXPECT_EQ(box.icon(), QMessageBox::Question);
  EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
}

} // namespace
