/*
 * Catches any exception that escapes event delivery, writes a crash report and ends the program.
 */
#include "ui/window/CrashSafeApplication.h"

#include "app/core/CrashReport.h"

namespace trel::ui {

bool TCrashSafeApplication::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (...) {
    TCrashReport::WriteForCurrentException();
    TCrashReport::EndProgram();
  }
}

}  // namespace trel::ui
