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
  // appDir holds the folders of naveko.ini and of the log; args are the program's
  // arguments after its name (CP932).
  TFormMain(const TProgramFolders& appDir, const std::vector<std::string>& args);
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
  void Repaint(TMainControl control) override;
  void ShowInformation(const std::string& text) override;
  void ShowCounters(const TJobCounters& counters) override;
  void AddHTTPLog(const std::string& line) override;
  void ViewHTTPStatus(const std::string& text) override;
  void CloseMainWindow() override;
  void MinimizeMainWindow() override;
  void RestoreMainWindow() override;
  void SetTimerEnabled(bool enabled) override;
  void JobEnded(const TJobOutcome& outcome) override;
  void DiscoveryEnded() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A batch file dropped on the window starts as one named on the command line.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildActions();
  // Keeps the cut, copy and paste commands in step with the focus and the clipboard.
  void ConnectEditActions();
  void FormCreate(const TProgramFolders& appDir, const std::vector<std::string>& args);
  // Every command and tick goes through here: exceptions end in the error box,
  // and the window shows the engine's state afterwards.
  void Dispatch(const std::function<void()>& command);
  void DrawState();
  // The server list from the settings, with the entry current chosen.
  void ShowServers(int current);
  // Draws one control from the engine's state and returns its widget.
  QWidget* DrawControl(TMainControl control);
  // While a request blocks, the window still paints; the stop button and the close
  // box act at once (they abort the request), every other input waits for its end.
  void KeepPainting();
  bool ActsDuringRequest(QObject* receiver, QEvent* event) const;
  void UpdateEditActions();
  QWidget* EditTarget() const;

  void ActExecuteDLExecute();
  void ActFileOpenBatchExecute();
  void ActFileOpenLibraryExecute();
  void ActFileOpenVillageExecute();
  // A saved page in the desktop's browser; the status bar says when it could not be opened.
  void OpenPage(const std::string& page);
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
