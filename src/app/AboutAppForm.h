#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The about box: the program's icon, title, version and credit line.
class TFormAboutApp : public QDialog {
  Q_OBJECT

 public:
  // parent is the main window, over which the box is modal.
  explicit TFormAboutApp(QWidget* parent);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();

  QFrame* Panel;
  QLabel* ProgramIcon;
  QLabel* LabelProductName;
  QLabel* LabelVersion;
  QLabel* LabelCopyright;
  QPushButton* ButtonOK;
};
