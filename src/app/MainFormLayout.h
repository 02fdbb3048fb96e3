#pragma once
// The commands and controls of the main window, and the menu and layout made of them. Each
// control's objectName is its name; the window binds the commands to its behaviour.

class QAction;
class QComboBox;
class QLineEdit;
class QMainWindow;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QWidget;

class TMainFormControls {
 protected:
  // The menu bar with its entries, bound to the commands made before.
  void BuildMenu(QMainWindow& window);
  // The central widget with every control, and the status bar.
  void BuildLayout(QMainWindow& window);
  // The sizes of the layout as the least, grown to what the font in use needs; with the
  // batch panel shown (Batch), the splitter gives it its share.
  void FitToContents(QMainWindow& window, bool batch);

  QAction* ActExecuteDL;
  QAction* ActFileOpenBatch;
  QAction* ActFileOpenLibrary;
  QAction* ActFileOpenVillage;
  QAction* ActFileDiscoverVillages;
  QAction* ActFileExit;
  QAction* ActEditCut;
  QAction* ActEditCopy;
  QAction* ActEditPaste;
  QAction* ActToolOption;
  QAction* ActToolServers;
  QAction* ActionToolShowDebugDL;
  QAction* ActHelpShowToC;
  QAction* ActHelpAbout;

  QComboBox* ComboServerName;
  QLineEdit* EditVid;
  QLineEdit* EditURL;
  QLineEdit* EditVTitle;
  QPushButton* ButtonExecuteDL;
  QPushButton* ButtonExit;
  QLineEdit* EditDownloadingURL;
  QLineEdit* EditInterval;
  QPlainTextEdit* REditDownloadList;
  QWidget* PanelBottom;
  QSplitter* Splitter;
  QWidget* SplitterMiddle;
  QPlainTextEdit* REditBatchJob;
};
