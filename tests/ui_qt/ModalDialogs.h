#pragma once

// Qt's own modal dialogs (file dialogs, the program's dialogs) answered from
// inside their modal loop, as a fitter would answer them.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>
#include <functional>

namespace trel::ui::test {

// Runs Run; the first visible modal dialog of class T that opens meanwhile
// is handed to Handle, which must close it. False when none opened.
template <class T>
bool WithModal(const std::function<void()>& Run, const std::function<void(T&)>& Handle) {
  bool seen = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (seen || !dialog || !dialog->isVisible()) return;
    seen = true;
    Handle(*dialog);
  });
  poll.start();
  Run();
  return seen;
}

// The file dialog Run opens takes File as the fitter would type it.
inline bool ChooseFile(const std::function<void()>& Run, const std::filesystem::path& File) {
  return WithModal<QFileDialog>(Run, [&File](QFileDialog& Dialog) {
    Dialog.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(File.string()));
    QMetaObject::invokeMethod(&Dialog, "accept");
  });
}

}  // namespace trel::ui::test
