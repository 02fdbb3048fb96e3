#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The about box: the program's icon, title, version and credit line.
class TFormAboutApp : public QDialog {
  Q_OBJECT

 public:
  // Parent is the main window, over which the box is modal.
  explicit TFormAboutApp(QWidget* Parent);

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void FormShow();

  QFrame* Panel;
  QLabel* ProgramIcon;
  QLabel* LabelProductName;
  QLabel* LabelVersion;
  QLabel* LabelCopyright;
  QPushButton* ButtonOK;
};
