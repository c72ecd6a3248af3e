// The program's MIDI service against the system's sequencer: with the
// virtual input switched on, other programs see it and what they play
// reaches the shaders. Without a sequencer (this build machine, CI) the
// program says so once and runs on.
#include "qvtest_FixtureServer.h"
#include "qvtest_Program.h"

#include <fstream>
#include <sstream>

using namespace qvtest;

namespace {

class MIDIProgram : public Program {
protected:
  // The "QV - MIDI Input" sample as a project file in the test's home.
  std::string SampleProject() const {
    const char *data = std::getenv("QV_TEST_DATA_DIR");
    const std::string path = std::string(std::getenv("HOME")) + "midi_input.qvproj";
    qvtest::WriteFile(path, qvtest::ReadFile(std::string(data != nullptr ? data : "") +
                                             "../../data/stock/qv_midi_input.xml"));
    return path;
  }
  // A set-up with two remembered switched-off ports that this machine does
  // not have: the run must write it back unchanged.
  std::string WriteMIDISetUp() {
    const std::string setup = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<DEVICESETUP>\n"
                              "\t\t<input active=\"0\"><![CDATA[Absent keys]]></input>\n"
                              "\t\t<output active=\"0\"><![CDATA[Absent lights]]></output>\n"
                              "</DEVICESETUP>";
    WriteConf("midi.cfg", setup);
    return setup;
  }
};

// "client 128: 'Quorvane' [type=user,pid=1]" then "    0 'Quorvane   '":
// the address "128:0" of the named port of the named client of the process;
// empty when the listing has none. The sequencer is the machine's, so
// another test's instance may be listed under the same name.
std::string FindPort(const std::string &listing, const std::string &client,
                     const std::string &port, int pid) {
  std::istringstream lines(listing);
  std::string line, clientId;
  while (std::getline(lines, line)) {
    if (line.rfind("client ", 0) == 0) {
      const std::size_t colon = line.find(':');
      const bool ours = line.find("'" + client + "'") != std::string::npos &&
                        line.find("pid=" + std::to_string(pid) + "]") != std::string::npos;
      clientId = ours ? line.substr(7, colon - 7) : std::string();
    } else if (!clientId.empty()) {
      const std::string trimmed = Poco::trim(line);
      const std::size_t quote = trimmed.find('\'');
      if (quote != std::string::npos &&
          Poco::trim(trimmed.substr(quote + 1, trimmed.rfind('\'') - quote - 1)) == port)
        return clientId + ":" + Poco::trim(trimmed.substr(0, quote));
    }
  }
  return {};
}

// A standard MIDI file of one note: note 64 at full velocity on channel 1,
// held for ten seconds.
void WriteOneNoteFile(const std::string &path) {
  const unsigned char track[] = {
      0x00, 0x90, 64,   127,              // note on at once
      0x8F, 0x00, 0x80, 64,   0,          // note off 1920 ticks later (10 s at 120 bpm)
      0x00, 0xFF, 0x2F, 0x00};            // end of track
  const unsigned char header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                  'M', 'T', 'r', 'k', 0, 0, 0, sizeof(track)};
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(header), sizeof(header));
  out.write(reinterpret_cast<const char *>(track), sizeof(track));
}

// Pixels of the lit note's orange (the sample's (1, 0.45, 0.1)) in the
// lower part of the window, where the sample draws its keys.
int OrangePixels(const Screenshot &shot) {
  int count = 0;
  for (int y = shot.height * 6 / 10; y < shot.height * 95 / 100; y += 4)
    for (int x = 0; x < shot.width; ++x) {
      const Rgb p = shot.At(x, y);
      if (p.r > 220 && p.g > 85 && p.g < 145 && p.b < 60)
        ++count;
    }
  return count;
}

// Needs the system's MIDI sequencer (for example after loading snd-seq on a
// developer's machine); skipped where there is none.
TEST_F(MIDIProgram, OtherProgramsPlayIntoTheVirtualInputThroughTheSequencer) {
  // The tests' sound configuration defines no device; this one adds the
  // sequencer, for the program and the sequencer tools alike.
  env.Set("ALSA_CONFIG_PATH", FixtureServer::FixturesDir() + "alsa/sequencer.conf");
  if (!Poco::File("/dev/snd/seq").exists() || Capture("aconnect", {"-l"}).first != 0)
    GTEST_SKIP() << "no MIDI sequencer on this machine (/dev/snd/seq)";

  const std::string setup = WriteMIDISetUp();
  const std::string window =
      StartOnOwnServer({"--mapping.midi.input.port=true", "--general.ui.dialbaypanel=false",
                        "--general.debug=true", SampleProject()});
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForLog("CreateInput: 'Quorvane'... DONE!")) << Log();

  // Other programs see the virtual input under the program's name.
  std::string port;
  ASSERT_TRUE(WaitFor([&] {
    port = FindPort(Capture("aconnect", {"-o"}).second, "Quorvane", "Quorvane",
                    static_cast<int>(running->id()));
    return !port.empty();
  })) << Capture("aconnect", {"-o"}).second;

  Screenshot shot;
  ASSERT_TRUE(TakeRaised(shot, window));
  EXPECT_EQ(OrangePixels(shot), 0);
  const std::string song = std::string(std::getenv("HOME")) + "one_note.mid";
  WriteOneNoteFile(song);
  Poco::ProcessHandle player = Poco::Process::launch("aplaymidi", {"-p", port, song});
  const bool lit = WaitFor([&] { return TakeRaised(shot, window) && OrangePixels(shot) > 20; });
  Grab(window, "note");
  Poco::Process::kill(player);
  player.wait();
  EXPECT_TRUE(lit) << Log();

  RequestClose(window);
  EXPECT_EQ(WaitForExit(), 0) << Log();
  EXPECT_EQ(qvtest::ReadFile(ConfFile("midi.cfg")), setup);
}

// The same program where no sequencer can be reached (the tests' sound
// configuration has none): one warning, and the program runs and exits.
TEST_F(MIDIProgram, WithoutASequencerOneWarningAndTheProgramRunsOn) {
  const std::string setup = WriteMIDISetUp();
  const std::string window =
      StartOnOwnServer({"--mapping.midi.input.port=true", "--general.ui.dialbaypanel=false",
                        SampleProject()});
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForLog("QVLoader: Loading project")) << Log();
  RequestClose(window);
  EXPECT_EQ(WaitForExit(), 0) << Log();
  const std::string log = Log();
  EXPECT_EQ(Count(log, "[W][v.juce.PdrMIDI] MIDI is not available: no MIDI ports."), 1) << log;
  EXPECT_EQ(qvtest::ReadFile(ConfFile("midi.cfg")), setup);
}

} // namespace
