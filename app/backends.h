// The platform backends the main window works with, chosen once at
// construction: the real ones (hidraw, the sound server) for the program, the
// simulated pad and meter for the demo and the tests. Callers never choose by
// #ifdef.
#pragma once
#include "platform/audio_meter.h"
#include "platform/hid.h"

struct LumoraBackends {
  plat::HidAccess* hid = nullptr;      // the HID access layer the link runs on
  plat::PeakMeterFactory createMeter;  // makes the default output's peak meter
};
