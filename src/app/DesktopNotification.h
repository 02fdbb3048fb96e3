#pragma once

#include <QString>

// A notification of the desktop (the freedesktop notification service on the session bus),
// sent without waiting for an answer; where there is no such service, nothing happens.
void NotifyDesktop(const QString& summary, const QString& body);
