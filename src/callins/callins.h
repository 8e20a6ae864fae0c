#pragma once

class ICallInHost;

// The land-line call-in cycle: downloads and stores the new land-line call-ins.
void ProcessLandLineCallInMainLine(ICallInHost& host);

// The mobile check-in cycle: downloads and stores the new mobile check-in/out events.
void ProcessRCheckInDataMainLine(ICallInHost& host);
