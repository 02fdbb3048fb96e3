/*
 * Builds a batch of 270 entries over three loopback servers and ticks it to the end, starting one
 * more job each time the timer goes off early. The constructor counts the stopping entries in
 * Stops while it writes the batch, and Run compares its restarts with that count.
 */
#include "LongBatch.h"

namespace {

constexpr int BatchLines = 270;
constexpr int NotEndedVid = 900;

}  // namespace

TLongBatch::TLongBatch() {
  Refusing.Serve("/robots.txt", "User-agent: *\nDisallow: /kvr/\n");
  for (TVillageServer* server : {&First, &Second, &Refusing})
    server->OnRequest = [this](const std::string& target) {
      if (target == "/robots.txt") ++JobsStarted;
    };
  First.ServeVillage();
  Second.ServeVillage();

  // Every ninth line stops its job: a village that has not ended, or the refusing server.
  std::string batch;
  for (int i = 0; i < BatchLines; ++i) {
    const int vid = 1 + i;
    if (i % 9 == 8) {
      // At i = 8 Stops becomes 1 and village 900 of T1 is written; at i = 17 it becomes 2 and
      // village 18 of T3 is written twice, in two letter cases, but counted as one stop.
      batch += ++Stops % 2 ? "!GET T1," + std::to_string(NotEndedVid) + "\r\n"
                           : "t3," + std::to_string(vid) + "\r\nT3," + std::to_string(vid);
      batch += "\r\n";
    } else if (i % 2) {
      batch += "!get T2," + std::to_string(vid) + "\n";
      Finished.push_back({"T2", vid});
      Second.ServeVillageAs(vid);
    } else {
      batch += "T1, " + std::to_string(vid) + "\r\n";
      Finished.push_back({"T1", vid});
      First.ServeVillageAs(vid);
    }
  }
  // The jobs that the user starts after each stop.
  for (int i = 0; i < Stops; ++i) {
    // Numbers from 1000 up stay clear of the batch's own villages, 1 to 270, and of village 900.
    Finished.push_back({"T1", 1000 + i});
    First.ServeVillageAs(1000 + i);
  }
  First.Serve("/kvr/index.cgi?vid=" + std::to_string(NotEndedVid),
              SJ("<html><title>進行中</title><img src=\"./img/x.png\"></html>"));

  Rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", First.Origin() + "/kvr/index.cgi") +
                      TProgramFolder::ServerSection("T2", Second.Origin() + "/kvr/index.cgi") +
                      TProgramFolder::ServerSection("T3", Refusing.Origin() + "/kvr/index.cgi"));
  Rig.Create({Rig.Folder.WriteFile("jobs.txt", batch)});
}

void TLongBatch::Run(const std::function<void()>& afterTick) {
  for (;;) {
    while (Rig.Engine.State().TimerEnabled) {
      std::string error = Rig.Run(1);
      if (afterTick) afterTick();
      if (!error.empty()) Errors.push_back(error);
    }
    Rig.Window.Events.clear();
    // The timer is off here. Once the 30 stops have had their 30 restarts, villages 1000 to 1029,
    // there is nothing left to resume.
    if (Restarts == Stops) return;
    Rig.Start(1000 + Restarts++);
  }
}
