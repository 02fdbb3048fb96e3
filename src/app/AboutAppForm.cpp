/*
 * Builds a fixed-size about box once and writes its title and version anew at each show. The
 * constructor fills both layouts before it pins any size, because the minimum size it compares
 * with is worked out from the finished contents. On showing, the texts are set first, then the
 * base class handles the event, and last the OK button takes the focus.
 */
#include "app/AboutAppForm.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/NVKAppUtils.h"
#include "config/NVKConst.h"

TFormAboutApp::TFormAboutApp(QWidget* parent) : QDialog(parent) {
  setObjectName("FormAboutApp");
  setWindowTitle(QString::fromUtf8("バージョン情報"));

  Panel = new QFrame(this);
  Panel->setObjectName("Panel");
  Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  ProgramIcon = new QLabel(Panel);
  ProgramIcon->setObjectName("ProgramIcon");
  ProgramIcon->setFixedSize(32, 32);
  ProgramIcon->setPixmap(QIcon(":/naveko/naveko.png").pixmap(32, 32));
  // The title is there from the start, so that the box is sized for it.
  LabelProductName = new QLabel(ToQString(AppTitle), Panel);
  LabelProductName->setObjectName("LabelProductName");
  LabelVersion = new QLabel(ToQString(AppVersion), Panel);
  LabelVersion->setObjectName("LabelVersion");
  LabelCopyright = new QLabel(QString::fromUtf8("© NAVEKO developers"), Panel);
  LabelCopyright->setObjectName("LabelCopyright");

  auto* panelLayout = new QGridLayout(Panel);
  panelLayout->setContentsMargins(8, 8, 8, 8);
  panelLayout->setHorizontalSpacing(12);
  panelLayout->addWidget(ProgramIcon, 0, 0, 2, 1, Qt::AlignTop);
  panelLayout->addWidget(LabelProductName, 0, 1);
  panelLayout->addWidget(LabelVersion, 1, 1);
  panelLayout->setRowMinimumHeight(2, 12);  // the credit line stands apart
  panelLayout->addWidget(LabelCopyright, 3, 1);
  panelLayout->setColumnStretch(1, 1);
  // Row 4 holds no widget: it takes up surplus height, so the texts keep together at the top.
  panelLayout->setRowStretch(4, 1);

  ButtonOK = new QPushButton("OK", this);
  ButtonOK->setObjectName("ButtonOK");
  PinSize(ButtonOK, 75, 25);
  ButtonOK->setDefault(true);
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(Panel);
  layout->addWidget(ButtonOK, 0, Qt::AlignHCenter);
  setFocusProxy(ButtonOK);

  // A dialog border: the sizes of the layout, or what the font in use needs.
  PinSize(Panel, 306, 90);
  // The larger value wins in each direction: a minimum of 330 by 140 gives a box of 330 by 151.
  setFixedSize(QSize(318, 151).expandedTo(minimumSizeHint()));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TFormAboutApp::showEvent(QShowEvent* event) {
  // The texts are in place before the base class handles the show.
  FormShow();
  QDialog::showEvent(event);
  ButtonOK->setFocus();
}

void TFormAboutApp::FormShow() {
  LabelProductName->setText(ToQString(AppTitle));
  LabelVersion->setText(ToQString(AppVersion));
}
