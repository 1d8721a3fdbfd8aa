/*
 * Gives the pump tests a host that records the pump's requests and a bench that drives the pump by
 * hand. PumpBench::Tick stamps the host with a tick number and then runs the pump, so that posts
 * and status texts carry the tick they arose in. Packets go in through the rings or the simulated
 * instrument's output and come back through one reader of the receive ring. The recording
 * containers share a mutex, because the pump may run on a thread of its own while a test reads
 * them.
 */
#include "NexoraSim/engine/tests/pump/PumpTesting.h"

#include "instlib/qzLauncher.h"

#include <filesystem>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace pumptest {

using instlib::testing::Packet;

void RecordingHost::Post(nexora::PumpMessage message) {
  std::lock_guard<std::mutex> lock(mutex);
  posts.emplace_back(tick, std::move(message));
}

void RecordingHost::SetStatusText(uint32_t instrument, std::string text) {
  std::lock_guard<std::mutex> lock(mutex);
  statusTexts.push_back({tick, instrument, std::move(text)});
}

void RecordingHost::UpdateRateChart(const nexora::RateSample& sample) {
  std::lock_guard<std::mutex> lock(mutex);
  rates.push_back(sample);
}

void RecordingHost::CountChannelKinds(uint32_t) { ++kindCounts; }

// Starts programs through the launcher, as the main window does, from the bench's
// folder, where the recording program is the stand-in that writes its arguments down.
void RecordingHost::LaunchProgram(int program, std::vector<std::string> arguments) {
  Launch launch{program, arguments, {}};
  if (program == nexora::kProgramFile && !standInFolder.empty()) {
    // Numbered by the launches recorded so far, so a later start does not overwrite an earlier
    // output: arguments-0, then arguments-1.
    const std::string output = standInFolder + "/arguments-" + std::to_string(launches.size());
    setenv("PUMP_STANDIN_OUTPUT", output.c_str(), 1);
    auto child = LaunchProgramFrom(standInFolder, program, qzLAUNCH_NO_NUMBER, qzLAUNCH_NORMAL, 0, arguments);
    EXPECT_TRUE(child) << "the stand-in did not start";
    if (child) {
      EXPECT_EQ(child->Wait(), 0);
    }
    std::ifstream in(output, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    // Each NUL ends one argument, so an empty argument is kept as an empty string, while text
    // after the last NUL is dropped.
    for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
      launch.recorded.push_back(text.substr(start, end - start));
  }
  std::lock_guard<std::mutex> lock(mutex);
  launches.push_back(std::move(launch));
}

void RecordingHost::StartImpedanceTest() { ++impedanceStarts; }

void RecordingHost::SetRecordingWatch(bool running) {
  std::lock_guard<std::mutex> lock(mutex);
  watch.push_back(running);
}

std::vector<nexora::PumpMessage> RecordingHost::Posts(uint32_t id) const {
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<nexora::PumpMessage> found;
  for (const auto& [t, m] : posts)
    if (m.id == id) found.push_back(m);
  return found;
}

std::vector<uint32_t> RecordingHost::PostTicks(uint32_t id) const {
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<uint32_t> ticks;
  for (const auto& [t, m] : posts)
    if (m.id == id) ticks.push_back(t);
  return ticks;
}

std::vector<std::string> RecordingHost::Texts() const {
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<std::string> texts;
  for (const StatusText& s : statusTexts) texts.push_back(s.text);
  return texts;
}

PumpBench::PumpBench() {
  sim.Open(qzGetWritableCfgBuffer(0));
  instance.SetInstrumentState(2, qzINSTRUMENT_ABSENT);
  instance.SetInstrumentState(3, qzINSTRUMENT_ABSENT);
  // The pump is given the bench's own host and instrument, which are declared before it and so
  // outlive it.
  pump = std::make_unique<nexora::Pump>(0, host, std::array<Instrument*, 3>{&sim, nullptr, nullptr});
  host.standInFolder = instance.environment().folder();
  std::filesystem::create_symlink(VELTRANE_TEST_DIR "/pump_recording_standin", host.standInFolder + "/File");
  pump->SetProgramFolder(instance.environment().folder());
  qzRecRingResync(instance.views().rec, &m_reader);
}

PumpBench::~PumpBench() = default;

void PumpBench::Tick(uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    // Set before the pump runs, since the host reads it during the call. With a count of 48 the
    // stamp is 49; a requested reset makes it 1.
    host.tick = pump->Window().resetRequested ? 1 : pump->TickCount() + 1;
    pump->Tick();
  }
}

void PumpBench::Silence() { sim.Image().sysinfo.runlevel = 30; }

void PumpBench::BringUp() {
  Tick(201);
  // A failure here leaves only BringUp; the calling test goes on.
  ASSERT_EQ(host.Posts(nexora::kMsgConfigurationComplete).size(), 1u);
  Silence();
  Tick(2);
  // Discards the start-up traffic, including that of the two extra ticks.
  Published();
}

std::vector<Packet> PumpBench::Published() {
  std::vector<Packet> packets;
  // Copied, because the visited reference points into the ring.
  ForEachPublished([&](const qzPKT_HEADER& p) { packets.push_back(instlib::testing::CopyPacket(&p)); });
  return packets;
}

void PumpBench::ForEachPublished(const std::function<void(const qzPKT_HEADER&)>& visit) {
  while (const qzPKT_HEADER* p = qzRecRingNext(instance.views().rec, qzREC_DATA_WORDS, &m_reader)) visit(*p);
}

void PumpBench::SendLocal(Packet packet) {
  ASSERT_EQ(qzSendLocalPacket(instlib::testing::Header(packet), 0), 0);
}

void PumpBench::SendGlobal(Packet packet) {
  ASSERT_EQ(qzSendPacket(instlib::testing::Header(packet), 0), 0);
}

void PumpBench::FromInstrument(const Packet& packet) {
  ASSERT_TRUE(sim.PushOutput(packet.data()));
}

}  // namespace pumptest
