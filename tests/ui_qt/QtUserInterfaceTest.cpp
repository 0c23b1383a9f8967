// The core's input box as a Qt dialog: wide enough that the frame does not
// cut its title, its edit named for a screen reader, and the text typed
// handed back.

#include <gtest/gtest.h>

#include <QDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <optional>
#include <string>

#include "app/core/UserInterface.h"
#include "ui/window/QtUserInterface.h"
#include "ui_qt/ModalDialogs.h"
#include "ui_qt/ProgramRig.h"

namespace trel::ui::test {
namespace {

TEST(QtUserInterface, AnInputBoxLeavesRoomForItsTitle) {
  const struct {
    const char* Title;
    const char* Prompt;
  } boxes[] = {
      {"Protect modifications with password", "Enter password (4 digits) to lock the device:"},
      {"Remove modifications password", "Enter password (4 digits) to unlock the device:"},
  };
  TQtUserInterface ui;
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.Title);
    TInputBoxRequest request;
    request.Title = box.Title;
    request.Prompt = box.Prompt;
    request.MaxLength = 4;
    int width = 0, needed = 0;
    QString name;
    std::optional<std::string> typed;
    EXPECT_TRUE(
        WithModal<QDialog>([&] { typed = ui.ShowInputBox(request); },
                           [&](QDialog& Dialog) {
                             QFont bold = Dialog.font();
                             bold.setBold(true);
                             // The title, and an icon and three
                             // buttons of a title bar's height
                             // on either side.
                             needed = QFontMetrics(bold).horizontalAdvance(box.Title) +
                                      6 * Dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight);
                             width = Dialog.width();
                             auto* edit = Dialog.findChild<QLineEdit*>();
                             name = edit->accessibleName();
                             edit->setText("1234");
                             SavePicture(Dialog, std::string("input_box_") + box.Title + ".png");
                             Dialog.accept();
                           }));
    EXPECT_GE(width, needed);
    EXPECT_EQ(name.toStdString(), box.Prompt);
    EXPECT_EQ(typed, "1234");
  }
}

}  // namespace
}  // namespace trel::ui::test
