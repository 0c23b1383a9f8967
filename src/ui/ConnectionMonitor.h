#pragma once

#include <QObject>
#include <QTimer>
#include <string>

namespace trel {
class TCommon;
class TManager;
class TLogic;
class TModuleSet;
}  // namespace trel

namespace trel::ui {

class TFormMainTrelMorlo;

// The main timer's connection duties, until the full controller exists:
// opens the configured port, starts the poll worker, and every tick turns
// the manager's read-and-clear flags into what the fitter sees (status bar,
// session error list, the off-line question) and applies the bindings that
// changed. It never blocks on the worker. The logic stops and restores this
// timer around long operations.
class TConnectionMonitor : public QObject {
  Q_OBJECT
 public:
  TConnectionMonitor(TLogic& Logic, TCommon& Common, TFormMainTrelMorlo& Window,
                     QObject* parent = nullptr);
  ~TConnectionMonitor() override;

  // Opens the port and starts the 50 ms main timer.
  void Connect(const std::string& Port);

 private:
  void Tick();
  void ShowLinkState();
  void OfferOffLine();
  void AskAboutSessionErrors();
  void Reconnect();
  void SettlePendingOutputs();
  void ShowBindingErrors();

  TLogic& FLogic;
  TModuleSet& FModules;
  TManager& FManager;
  TCommon& FCommon;
  TFormMainTrelMorlo& FWindow;
  QTimer FMainTimer;
  std::string FPort;
  bool FWasConnected = false;
  // A box opened by a tick runs a nested event loop in which the timer
  // fires again; those ticks must not ask a second question.
  bool FInTick = false;
};

}  // namespace trel::ui
