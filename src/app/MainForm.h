#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFormLayout.h"
#include "engine/DownloadEngine.h"
#include "engine/EngineContract.h"
#include "engine/MainWindowState.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTimer;
class TRequestInputGate;
class TFormAboutApp;
class TFormDebugDownload;
class TFormOption;

// The main window: the server and the village to fetch, the start and stop
// button, and the state of the running job. It draws the engine's window state
// and forwards its commands and the timer's ticks to the engine.
class TFormMain : public QMainWindow, public INVKMainWindow, protected TMainFormControls {
  Q_OBJECT

 public:
  // AppDir holds the folders of naveko.ini and of the log; Args are the program's
  // arguments after its name (CP932).
  TFormMain(const TProgramFolders& AppDir, const std::vector<std::string>& Args);
  ~TFormMain() override;

  TDownloadEngine& Engine() { return *FEngine; }

  // The windows created after this one, set as each of them comes; the debug
  // window gets the counters and the HTTP log from then on.
  TFormAboutApp* FormAboutApp = nullptr;
  TFormDebugDownload* FormDebugDownload = nullptr;
  TFormOption* FormOption = nullptr;

  // The start-up is over and this is the application's main window: it is shown,
  // and closing it ends the program.
  void BecomeMainWindow();
  // Ends the start-up phase of the engine (the debug window's creation).
  void EndStarting();

  // The tick of TimerDownloadInterval, public so that a test can drive the clock.
  void TimerDownloadIntervalTimer();

  // INVKMainWindow
  void Repaint(TMainControl Control) override;
  void ShowInformation(const std::string& Text) override;
  void ShowCounters(const TJobCounters& counters) override;
  void AddHTTPLog(const std::string& Line) override;
  void ViewHTTPStatus(const std::string& Text) override;
  void CloseMainWindow() override;
  void MinimizeMainWindow() override;
  void RestoreMainWindow() override;
  void SetTimerEnabled(bool Enabled) override;
  void JobEnded(const TJobOutcome& Outcome) override;
  void DiscoveryEnded() override;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  // A batch file dropped on the window starts as one named on the command line.
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  void BuildActions();
  // Keeps the cut, copy and paste commands in step with the focus and the clipboard.
  void ConnectEditActions();
  void FormCreate(const TProgramFolders& AppDir, const std::vector<std::string>& Args);
  // Every command and tick goes through here: exceptions end in the error box,
  // and the window shows the engine's state afterwards.
  void Dispatch(const std::function<void()>& Command);
  void DrawState();
  // The server list from the settings, with the entry Current chosen.
  void ShowServers(int Current);
  // Draws one control from the engine's state and returns its widget.
  QWidget* DrawControl(TMainControl Control);
  // While a request blocks, the window still paints; the stop button and the close
  // box act at once (they abort the request), every other input waits for its end.
  void KeepPainting();
  bool ActsDuringRequest(QObject* Receiver, QEvent* Event) const;
  void UpdateEditActions();
  QWidget* EditTarget() const;

  void ActExecuteDLExecute();
  void ActFileOpenBatchExecute();
  void ActFileOpenLibraryExecute();
  void ActFileOpenVillageExecute();
  // A saved page in the desktop's browser; the status bar says when it could not be opened.
  void OpenPage(const std::string& Page);
  void ActFileDiscoverVillagesExecute();
  void ActFileExitExecute();
  void ActEditCutExecute();
  void ActEditCopyExecute();
  void ActEditPasteExecute();
  void ActToolOptionExecute();
  void ActToolServersExecute();
  void ActionToolShowDebugDLExecute();
  void ActHelpShowToCExecute();
  void ActHelpAboutExecute();

  std::unique_ptr<TDownloadEngine> FEngine;
  // The file that keeps the window's size and place between runs.
  QString FWindowStateFile;
  bool FDebugPlaced = false;
  // The ticks since the window left ready mode: how long a job or batch has run.
  int FRunTicks = 0;
  bool FIsMainWindow = false;
  int FDispatchDepth = 0;
  bool FCloseRequested = false;
  bool FStopRequested = false;
  std::unique_ptr<TRequestInputGate> FRequestInput;

  QTimer* TimerDownloadInterval;
};
