/*
 * Gives both exceptions their fixed message from the resource strings.
 */
#include "engine/EngineContract.h"

#include "config/NVKResourceString.h"

EDownloadAborted::EDownloadAborted() : Exception(SDownloadStopped) {}

ENotEndedVLog::ENotEndedVLog() : Exception(SNotEndedVLog) {}
