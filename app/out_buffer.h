// The link's one output buffer as the report encoders take it: byte 0 the
// report id, 64 bytes of report (65 in all).
#pragma once

#include "lighting/reports.h"
#include "link/MyHidClass.h"

static_assert(MyHidClass::kReportBufferSize == kOutputReportSize,
              "the link's buffer holds exactly one output report");

inline OutputReport OutBuffer(MyHidClass& link) {
  return OutputReport(link.m_outReport, kOutputReportSize);
}
