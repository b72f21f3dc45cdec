// Cost of one monitor poll while no pad is present: IsStillPresent (nothing
// to look for: no pad was open) and FindAndOpen (one enumeration of the
// sysfs tree; a foreign node's ids rule it out before any open, so the poll
// opens no node), with the hidraw backend on a fake sysfs tree of 20 and of
// 50 foreign nodes (the argument).
#include <benchmark/benchmark.h>

#include "link/MyHidClass.h"
#include "tests/support/fake_sysfs.h"

namespace {

void BM_PollWithoutPad(benchmark::State& state) {
  lumora::test::FakeSysfs fs;
  for (int n = 0; n < state.range(0); ++n)
    fs.AddNode(n, 0x046D, static_cast<uint16_t>(0xC000 + n), lumora::test::VendorDescriptor(8));
  auto hid = plat::MakeHidrawAccess(fs.SysRoot(), fs.DevRoot(), fs.Inspector());
  MyHidClass link(*hid);
  FillAcceptedIds(link);
  for (auto _ : state) {
    bool found = link.IsStillPresent();
    if (!found) found = link.FindAndOpen();
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PollWithoutPad)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_EnumerateOnly(benchmark::State& state) {
  lumora::test::FakeSysfs fs;
  for (int n = 0; n < state.range(0); ++n)
    fs.AddNode(n, 0x046D, static_cast<uint16_t>(0xC000 + n), lumora::test::VendorDescriptor(8));
  auto hid = plat::MakeHidrawAccess(fs.SysRoot(), fs.DevRoot(), fs.Inspector());
  std::vector<plat::HidInterfaceInfo> list;
  for (auto _ : state) benchmark::DoNotOptimize(hid->Enumerate(list));
}
BENCHMARK(BM_EnumerateOnly)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
