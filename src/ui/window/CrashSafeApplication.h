#pragma once

#include <QApplication>

namespace trel::ui {

// The program's QApplication: an exception that escapes an event handler
// leaves a crash report and ends the program, whose state is unknown from
// then on (Qt itself must not be unwound through). Nothing is saved on the
// way out; the settings file keeps what was last written whole.
class TCrashSafeApplication : public QApplication {
 public:
  TCrashSafeApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* Receiver, QEvent* Event) override;
};

}  // namespace trel::ui
