// The program's entry for the single-instance test: naveko_probe <program folder>
// [arguments...]. Message boxes are written to stdout as "<caption>|<text>
// windows=<n>" instead of shown, and "ready" is written once the event loop
// runs, that is, once the windows exist and the guard holds its lock.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "app/NVKAppUtils.h"
#include "app/NVKApplication.h"

namespace {

void Print(const QString& Line) {
  std::fputs((Line + '\n').toUtf8().constData(), stdout);
  std::fflush(stdout);
}

// The handler belongs to the application object, so it is set as that object is made.
void PrintMessageBoxes() {
  SetMessageBoxHandler([](QWidget*, TMessageKind, const QString& Caption, const QString& Text) {
    Print(Caption + '|' + Text +
          " windows=" + QString::number(QApplication::topLevelWidgets().size()));
  });
}
Q_COREAPP_STARTUP_FUNCTION(PrintMessageBoxes)

void AnnounceEventLoop() {
  QTimer::singleShot(0, [] { Print("ready"); });
}
Q_COREAPP_STARTUP_FUNCTION(AnnounceEventLoop)

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string appDir = argv[1];
  std::vector<char*> args{argv[0]};
  args.insert(args.end(), argv + 2, argv + argc);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  return RunNaveko(count, args.data(), appDir);
}
