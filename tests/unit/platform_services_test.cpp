// The console-only audio, automation and window system, and the speaker
// tone's way to the audio back end.
#include <gtest/gtest.h>

#include <vector>

#include "core/runtime.h"
#include "payload_builder.h"
#include "platform/audio.h"
#include "platform/automation.h"
#include "platform/terminal/console_host.h"
#include "platform/window_system.h"

namespace carrier {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

TEST(ConsoleServices, AudioFailsAndPrintsNothing) {
  CaptureStdout();
  CaptureStderr();
  std::unique_ptr<Audio> audio = makeConsoleAudio();
  const std::string wave = "RIFF\x24\0\0\0WAVEfmt ";
  EXPECT_EQ(audio->playWave(wave, PlayMode::Sync), AudioStatus::Unavailable);
  EXPECT_EQ(audio->playWave(wave, PlayMode::Loop), AudioStatus::Unavailable);
  EXPECT_FALSE(audio->stopWave());
  EXPECT_EQ(audio->startTone(440), AudioStatus::Unavailable);
  audio->stopTone();
  EXPECT_EQ(audio->tone(440, 5), AudioStatus::Unavailable);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(ConsoleServices, AutomationHasNoServerAndPrintsNothing) {
  CaptureStdout();
  CaptureStderr();
  std::unique_ptr<Automation> automation = makeConsoleAutomation();
  AutomationResult created = automation->create("Word.Application", "");
  EXPECT_EQ(created.status, AutomationStatus::ServerUnavailable);
  EXPECT_FALSE(created.ok());
  EXPECT_EQ(created.object, 0);
  EXPECT_EQ(automation->create("Excel.Application", "otherhost").status,
            AutomationStatus::ServerUnavailable);
  EXPECT_EQ(automation->attach("Word.Application").status, AutomationStatus::ServerUnavailable);
  EXPECT_EQ(automation->nameId(1, "Visible"), -1);
  AutomationValue result = AutomationValue::ofString("stale");
  const AutomationValue arguments[] = {AutomationValue::ofBoolean(true)};
  EXPECT_EQ(automation->invoke(1, 0, InvokeKind::PropertyPut, arguments, result).status,
            AutomationStatus::UnknownObject);
  EXPECT_EQ(result.type, AutomationValue::Type::Empty);
  EXPECT_FALSE(automation->release(1));
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(ConsoleServices, WindowSystemCanDoNothingAndSaysSo) {
  CaptureStdout();
  CaptureStderr();
  std::unique_ptr<WindowSystem> ws = makeConsoleWindowSystem();
  for (auto c : {WindowCapability::Windows, WindowCapability::Menus, WindowCapability::Dialogs,
                 WindowCapability::Screen, WindowCapability::Clipboard, WindowCapability::Printers})
    EXPECT_FALSE(ws->hasCapability(c));
  EXPECT_FALSE(ws->createWindow(0x10004, WindowRequest{}));
  EXPECT_FALSE(ws->showWindow(0x10004));
  EXPECT_FALSE(ws->setCaption(0x10004, "x"));
  EXPECT_FALSE(ws->invalidate(0x10004, std::nullopt));
  EXPECT_FALSE(ws->createMenu(0x10008, false));
  EXPECT_FALSE(ws->insertMenuItem(0x10008, -1, MenuItemRequest{}));
  EXPECT_EQ(ws->messageBox(0, "Caption", "Text", 0), 0);
  EXPECT_FALSE(ws->screen());
  EXPECT_FALSE(ws->setClipboardText("x"));
  EXPECT_FALSE(ws->clipboardText());
  EXPECT_TRUE(ws->clipboardFormats().empty());
  EXPECT_TRUE(ws->printerNames().empty());
  EXPECT_EQ(ws->defaultPrinter(), -1);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(ConsoleServices, RuntimeStartsWithTheConsoleBackEnds) {
  test::KeptRun run{test::Code()};
  EXPECT_FALSE(run.rt.windows);  // made on first use only
  EXPECT_FALSE(run.rt.windowSystem().hasCapability(WindowCapability::Windows));
  EXPECT_TRUE(run.rt.windows);
  ASSERT_TRUE(run.rt.audio);
  ASSERT_TRUE(run.rt.automation);
  EXPECT_EQ(run.rt.automation->attach("x").status, AutomationStatus::ServerUnavailable);
}

// An audio back end that sounds every tone and keeps a log.
class RecordingAudio final : public Audio {
 public:
  explicit RecordingAudio(std::vector<std::string>& log) : log_(log) {}
  AudioStatus playWave(std::string_view, PlayMode) override { return AudioStatus::Played; }
  bool stopWave() override { return true; }
  AudioStatus startTone(double hertz) override {
    log_.push_back("start " + std::to_string(static_cast<int>(hertz)));
    return AudioStatus::Played;
  }
  void stopTone() override { log_.push_back("stop"); }
  AudioStatus tone(double, int32_t) override { return AudioStatus::Played; }

 private:
  std::vector<std::string>& log_;
};

// Programs channel 2 for divisor and switches the speaker on.
void soundSpeaker(PortSpace& ports, uint16_t divisor) {
  ports.outByte(PortSpace::kTimerControl, 0xB6);
  ports.outByte(PortSpace::kTimerChannel2, static_cast<uint8_t>(divisor));
  ports.outByte(PortSpace::kTimerChannel2, static_cast<uint8_t>(divisor >> 8));
  ports.outByte(PortSpace::kSpeakerControl, 3);
}

TEST(SpeakerTone, WithoutAudioTheConsoleRingsOncePerTone) {
  test::KeptRun run{test::Code()};
  Runtime& rt = run.rt;
  soundSpeaker(rt.ports, 1193);
  soundSpeaker(rt.ports, 2000);  // a new pitch of a sounding tone: no second bell
  EXPECT_EQ(rt.console.tonesStarted(), 1);
  rt.ports.outByte(PortSpace::kSpeakerControl, 0);
  soundSpeaker(rt.ports, 1193);
  EXPECT_EQ(rt.console.tonesStarted(), 2);
}

TEST(SpeakerTone, AnAudioBackEndThatSoundsTakesTheTone) {
  test::KeptRun run{test::Code()};
  Runtime& rt = run.rt;
  std::vector<std::string> log;
  rt.audio = std::make_unique<RecordingAudio>(log);
  soundSpeaker(rt.ports, 1193);
  rt.ports.outByte(PortSpace::kSpeakerControl, 0);
  EXPECT_EQ(rt.console.tonesStarted(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"start 1000", "stop"}));
}

}  // namespace
}  // namespace carrier
