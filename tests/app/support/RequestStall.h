#pragma once
// A request of a window test that the server holds unanswered while the test acts, and a
// click as the user gives it meanwhile.

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "VillageServer.h"

// Holds the answer to one target until the test ends; OnStalled is called on the test's
// thread while the request waits for it, from the window's painting during the request.
class TStall {
 public:
  TStall(TVillageServer& Server, std::string Target) : FTarget(std::move(Target)) {
    // The server's thread may still wait after this object is gone: it shares the flags.
    Server.OnRequest = [flags = FFlags, target = FTarget](const std::string& Requested) {
      if (Requested != target) return;
      flags->Arrived = true;
      while (!flags->Released) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    FPoll.setInterval(10);
    QObject::connect(&FPoll, &QTimer::timeout, [this] {
      if (!FFlags->Arrived || !OnStalled) return;
      FPoll.stop();
      // A moment after the request came in, as a user would press.
      QTimer::singleShot(100, OnStalled);
    });
    FPoll.start();
  }
  ~TStall() { FFlags->Released = true; }

  std::function<void()> OnStalled;

 private:
  struct TFlags {
    std::atomic<bool> Arrived{false};
    std::atomic<bool> Released{false};
  };
  std::shared_ptr<TFlags> FFlags = std::make_shared<TFlags>();
  std::string FTarget;
  QTimer FPoll;
};

// A click as the desktop delivers it, to the window at the control's place.
inline void ClickInWindow(QWidget& Control) {
  QWidget* window = Control.window();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                    Control.mapTo(window, Control.rect().center()));
}
