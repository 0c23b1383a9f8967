// "Select settings" through the controller: the item picked is returned,
// Cancel and a second request while the list is open give -1, and the
// caption line shows only when there is one.

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <string>
#include <vector>

#include "app/controller/Controller.h"
#include "ui/dialogs/ConfigSelectDialog.h"
#include "ui/window/Program.h"
#include "ui_qt/ModalDialogs.h"
#include "ui_qt/ProgramTest.h"

namespace trel::ui::test {
namespace {

class ConfigSelectDialogTest : public TProgramTest {
 protected:
  void SetUp() override { StartProgram(); }
  // What the controller returns when Handle answers the list.
  int Select(const std::string& Caption, const std::function<void(TConfigSelectDialog&)>& Handle) {
    int chosen = -2;
    const bool shown = WithModal<TConfigSelectDialog>(
        [&] {
          chosen =
              FProgram->Controller().ShowConfigSelectDialog({"Car A", "Car B", "Car C"}, Caption);
        },
        Handle);
    EXPECT_TRUE(shown);
    return chosen;
  }
};

TEST_F(ConfigSelectDialogTest, ReturnsThePickedItemOrNone) {
  bool captionShown = false;
  int second = -2;
  EXPECT_EQ(Select("Settings found in the file",
                   [&](TConfigSelectDialog& Dialog) {
                     captionShown = !Dialog.findChild<QLabel*>("LabelCaption")->isHidden();
                     second = FProgram->Controller().ShowConfigSelectDialog({"X"}, {});
                     Dialog.List().setCurrentRow(1);
                     Dialog.accept();
                   }),
            1);
  EXPECT_TRUE(captionShown);
  EXPECT_EQ(second, -1) << "not while the list is open";
  EXPECT_EQ(Select({},
                   [&](TConfigSelectDialog& Dialog) {
                     captionShown = !Dialog.findChild<QLabel*>("LabelCaption")->isHidden();
                     Dialog.List().setCurrentRow(2);
                     Dialog.reject();
                   }),
            -1);
  EXPECT_FALSE(captionShown);
  EXPECT_EQ(Select({}, [](TConfigSelectDialog& Dialog) { Dialog.accept(); }), -1)
      << "nothing marked";
}

}  // namespace
}  // namespace trel::ui::test
