// Saving and loading a whole 596-channel configuration, against the time QDomDocument
// alone takes to parse and print the same file.
//   capture + save: the live image into a .tcf file;
//   load + send: the file back into the whole-configuration record and out to the
//   instruments' transmit ring;
//   baseline: QDomDocument::setContent and toString of the saved bytes.

#include <benchmark/benchmark.h>

#include <QDomDocument>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "NexoraSim/config/TCFUtils.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzRings.h"
#include "instlib/testing/TestInstance.h"

namespace {

// One instance with every channel slot filled, as after a full configuration dump.
struct FullConfiguration {
  instlib::testing::TestInstance instance;
  std::string path;

  FullConfiguration() {
    auto* cfg = reinterpret_cast<qzCFGBUFF*>(instance.views().cfg);
    for (uint32_t i = 0; i < qzMAX_CHANS; ++i) {
      qzPKT_CHANINFO& c = cfg->chaninfo[i];
      c.header = {0, qzCHID_CONFIG, qzTYPE_CHANINFO_REPORT, 166, 0, 0};
      c.chan = i + 1;
      c.proc = 1;
      c.chancaps = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_FRONTEND | qzCHAN_AINP;
      c.spkthrlevel = -65;
      std::snprintf(c.label, sizeof c.label, "chan%u", i + 1);
      std::strcpy(c.scalin.anaunit, "uV");
      for (auto& unit : c.spkhoops) unit[0] = {1, 10, -100, 100};
    }
    cfg->procinfo[0].header = {0, qzCHID_CONFIG, qzTYPE_PROCINFO_REPORT, 28, 0, 0};
    cfg->procinfo[0].chancount = qzMAX_CHANS;
    cfg->sysinfo.header = {0, qzCHID_CONFIG, qzTYPE_SYSINFO_REPORT, 6, 0, 0};
    cfg->sysinfo.spikelen = 48;
    for (uint32_t i = 0; i < 560; ++i) {
      cfg->noiseBoundary[i].header = {0, qzCHID_CONFIG, qzTYPE_SS_NOISE_BOUNDARY_REPORT, 13, 0, 0};
      cfg->noiseBoundary[i].chan = i + 1;
    }
    qzWriteChanCounts(reinterpret_cast<qzSTATUSBUFF*>(instance.views().status), qzCountChanKinds(*cfg, qzMAX_CHANS));
    instance.SetInstrumentState(1, qzINSTRUMENT_RUNNING);
    path = instance.environment().folder() + "/full.tcf";
    TCFUtils utils(false, false, nullptr, nullptr, 0);
    utils.WriteTCF(path.c_str());
  }
};

FullConfiguration& World() {
  static FullConfiguration world;
  return world;
}

void BM_CaptureAndSave(benchmark::State& state) {
  FullConfiguration& world = World();
  const std::string out = world.instance.environment().folder() + "/saved.tcf";
  for (auto _ : state) {
    TCFUtils utils(false, false, nullptr, nullptr, 0);
    benchmark::DoNotOptimize(utils.WriteTCF(out.c_str()));
  }
}
BENCHMARK(BM_CaptureAndSave)->Unit(benchmark::kMillisecond);

void BM_LoadAndSend(benchmark::State& state) {
  FullConfiguration& world = World();
  for (auto _ : state) {
    TCFUtils utils(true, false, nullptr, nullptr, 0);
    benchmark::DoNotOptimize(utils.ReadTCF(world.path.c_str(), false));
    state.PauseTiming();
    world.instance.DrainGlobal();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadAndSend)->Unit(benchmark::kMillisecond);

// Baseline: the DOM alone on the same bytes.
void BM_DomParseAndPrint(benchmark::State& state) {
  QFile file(QString::fromStdString(World().path));
  file.open(QIODevice::ReadOnly);
  const QByteArray bytes = file.readAll();
  state.counters["file MB"] = bytes.size() / 1e6;
  for (auto _ : state) {
    QDomDocument document;
    document.setContent(bytes);
    benchmark::DoNotOptimize(document.toString(1).size());
  }
}
BENCHMARK(BM_DomParseAndPrint)->Unit(benchmark::kMillisecond);

}  // namespace
