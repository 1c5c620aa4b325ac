// SPDX-License-Identifier: GPL-3.0-or-later
// The program recording its sessions and playing them back, headless: a
// whole session again, the same to the byte; each kind of file that is no
// good recording refused before anything starts; the recordings the halls
// of fame keep, made and removed.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/frontend/recfile.h"
#include "support/machine.h"
#include "support/program.h"
#include "support/recording.h"

#ifdef FIZZPOP_EXE

namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A table of the old form with every score 0: any game with a catch enters.
void empty_table(const std::string& path) {
  std::ofstream(path, std::ios::binary) << std::string(9200, '\0');
}

// A game: Enter on the title screen, the button held and the mouse swept
// for twelve seconds (the first bombs fall slowly: five catches), F10; a
// name for the table, which then shows.  during: keys pressed in play.
std::string a_game(const std::string& name, const std::string& during = "") {
  return std::string("key enter\nwait 40\n") + sweeping(12) + "mouse up left\n" + during +
         "key f10\nwait 120\n" + "type \"" + name + "\\n\"\nwait 40\n";
}

// From the table: the title screen, Esc, Y, and a key for the goodbye.
const char* const LEAVE =
    "key esc\nwait 30\nkey esc\nwait 30\nkey y\nwait 60\nkey enter\nwait 60\n";

}  // namespace

class RecordingScenario : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    data_ = dir() + "/data";
    copy_game_data(data_);
    fs::create_directories(dir() + "/tmp");
  }

  // The program, headless, with the data in data/ and the player folder
  // home; the debug log on.
  Outcome game(const std::string& home, std::vector<std::string> args,
               const std::string& script = "", std::map<std::string, std::string> vars = {}) {
    fs::create_directories(home);
    args.insert(args.begin(), {"--data", data_, "--home", home});
    vars["_DEBUG"] = "5";
    vars["TZ"] = "UTC";
    vars["FIZZPOP_EPOCH"] = "946728000";
    vars["TMPDIR"] = dir() + "/tmp";
    Outcome r = run_program({.exe = FIZZPOP_EXE,
                             .args = args,
                             .folder = dir(),
                             .script = script,
                             .script_file = script.empty() ? "" : dir() + "/input.script",
                             .vars = vars,
                             .output = dir() + "/stdout",
                             .errors = dir() + "/stderr"});
    r.log = lines_of(slurp(home + "/debug.out"));
    return r;
  }

  std::string data_;
};

TEST_F(RecordingScenario, AHeadlessSessionPlaysBackTheSameToTheByte) {
  // Title screen, the audio menu, the other mode and back, the help text,
  // a game (with the help text in play, which keeps the screen under it in
  // a temporary file: there is little conventional memory) and a name for
  // the table, the exit; shots along the way.
  std::string script =
      std::string(TITLE_READY) + "shot title\nkey f5\nwait 20\nshot audio\nkey 2\nwait 60\n" +
      "key g\nwait 40\nkey g\nwait 40\nkey e\nwait 40\nkey pgdn\nwait 10\nshot help\nkey esc\n" +
      "wait 40\n" + a_game("Tess", "key f1\nwait 40\nkey esc\nwait 40\n") + "shot table\n" + LEAVE;
  fs::create_directories(dir() + "/live");
  empty_table(dir() + "/live/fpc.dat");
  std::map<std::string, std::string> vars = {{"FIZZPOP_CONV_KB", "300"},
                                             {"FIZZPOP_SHOTS", dir() + "/shots-live"}};
  fs::create_directories(dir() + "/shots-live");
  Outcome live =
      game(dir() + "/live", {"--record", dir() + "/session.rec", "--wav", dir() + "/live.wav"},
           script, vars);
  ASSERT_EQ(live.status, 0) << slurp(dir() + "/stderr");
  ASSERT_FALSE(names_in(dir() + "/live/replays").empty()) << "the game did not enter the table";

  // Played back with the script's waits and shots (its keys would be
  // ignored, but for Esc, which stops a playback): the same shots.
  std::string watch;
  for (const std::string& line : lines_of(script))
    if (line.rfind("wait", 0) == 0 || line.rfind("shot", 0) == 0) watch += line + "\n";
  vars = {{"FIZZPOP_SHOTS", dir() + "/shots-again"}};
  fs::create_directories(dir() + "/shots-again");
  Outcome again =
      game(dir() + "/again", {"--play", dir() + "/session.rec", "--wav", dir() + "/again.wav"},
           watch, vars);
  ASSERT_EQ(again.status, 0) << slurp(dir() + "/stderr");
  EXPECT_EQ(again.log, live.log);
  for (const char* f : {"fizzpop.cfg", "fpc.dat", "fp.dat", "joystick.fp"})
    EXPECT_TRUE(slurp(dir() + "/again/" + f) == slurp(dir() + "/live/" + f)) << f;
  EXPECT_GT(slurp(dir() + "/live.wav").size(), 1000000u);
  EXPECT_TRUE(slurp(dir() + "/again.wav") == slurp(dir() + "/live.wav"));
  std::vector<std::string> shots = names_in(dir() + "/shots-live");
  EXPECT_EQ(shots.size(), 5u);  // the help text is a text screen: help.png and help.txt
  EXPECT_EQ(names_in(dir() + "/shots-again"), shots);
  for (const std::string& s : shots)
    EXPECT_TRUE(slurp(dir() + "/shots-again/" + s) == slurp(dir() + "/shots-live/" + s)) << s;
  // The playback made no replays and left no temporary file.
  EXPECT_FALSE(fs::exists(dir() + "/again/replays"));
  EXPECT_TRUE(names_in(dir() + "/tmp").empty());
}

TEST_F(RecordingScenario, AFileThatIsNoGoodRecordingIsRefusedBeforeAnythingStarts) {
  ASSERT_EQ(
      game(dir() + "/made", {"--record", dir() + "/good.rec"}, std::string(TITLE_READY) + "quit\n")
          .status,
      0);
  const std::vector<uint8_t> good = bytes_of(dir() + "/good.rec");
  RecordingFile other;
  std::string why;
  ASSERT_TRUE(recfile_unpack(good, FIZZPOP_VERSION, &other, &why)) << why;
  other.version = "0.0.1";
  const std::vector<uint8_t> older = recfile_pack(other);

  const struct {
    const char* what;
    std::function<std::vector<uint8_t>()> bytes;
    std::string err;
  } cases[] = {
      {"a script",
       [] {
         std::string s = "wait 10\nquit\n";
         return std::vector<uint8_t>(s.begin(), s.end());
       },
       "it is not a recording"},
      {"cut short", [&] { return std::vector<uint8_t>(good.begin(), good.end() - 7); },
       "it is cut short"},
      {"damaged",
       [&] {
         auto b = good;
         b[b.size() - 3] ^= 0x40;
         return b;
       },
       "it is damaged"},
      {"of another version", [&] { return older; },
       std::string("it was recorded by version 0.0.1, this is version ") + FIZZPOP_VERSION},
  };
  for (auto& c : cases) {
    write_bytes(dir() + "/bad.rec", c.bytes());
    Outcome r = game(dir() + "/home", {"--play", dir() + "/bad.rec"});
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(slurp(dir() + "/stderr"),
              "fizzpop: cannot play " + dir() + "/bad.rec: " + c.err + "\n")
        << c.what;
    EXPECT_TRUE(names_in(dir() + "/home").empty()) << c.what;
    EXPECT_TRUE(names_in(dir() + "/tmp").empty()) << c.what;
  }

  // Data that is not what it was recorded with.
  std::ofstream(data_ + "/readme.txt", std::ios::app) << "one more line\r\n";
  Outcome r = game(dir() + "/home", {"--play", dir() + "/good.rec", "--headless"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(slurp(dir() + "/stderr"),
            "fizzpop: cannot play " + dir() + "/good.rec: it was recorded with other data files\n");
  EXPECT_TRUE(names_in(dir() + "/home").empty());

  r = game(dir() + "/home", {"--play", dir() + "/good.rec", "--record", dir() + "/again.rec"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(slurp(dir() + "/stderr"), "fizzpop: --record and --play do not go together\n");
  EXPECT_FALSE(fs::exists(dir() + "/again.rec"));
}

TEST_F(RecordingScenario, HallOfFameGamesKeepTheirRecordingsUntilTheyLeaveTheTable) {
  std::string home = dir() + "/home";
  fs::create_directories(home + "/replays");
  empty_table(home + "/fpc.dat");
  std::ofstream(home + "/replays/notes.txt") << "mine\n";
  Outcome first = game(home, {}, std::string(TITLE_READY) + a_game("Kim") + LEAVE);
  ASSERT_EQ(first.status, 0);
  std::vector<std::string> kept = names_in(home + "/replays");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1], "notes.txt");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(kept[0], m, std::regex(R"(classic-2000-01-01-12\d{4}-(\d+)\.rec)")))
      << kept[0];
  RecordingFile head;
  ASSERT_TRUE(recfile_peek(bytes_of(home + "/replays/" + kept[0]), &head));
  EXPECT_EQ(head.table, "classic");
  EXPECT_EQ(head.score, uint32_t(std::stoul(m[1])));
  EXPECT_GT(head.score, 0u);
  EXPECT_EQ(head.watch_from, 1u);

  // Played back, it is that session up to the entry: the same log so far.
  Outcome replay = game(dir() + "/watch", {"--play", home + "/replays/" + kept[0], "--headless"});
  EXPECT_EQ(replay.status, 0) << slurp(dir() + "/stderr");
  ASSERT_GT(replay.log.size(), 10u);
  ASSERT_LE(replay.log.size(), first.log.size());
  EXPECT_TRUE(std::equal(replay.log.begin(), replay.log.end(), first.log.begin()));

  // The entry leaves the table (a table of zeros again); a game that does
  // not qualify still saves it, and the recording goes.  Other files stay.
  empty_table(home + "/fpc.dat");
  fs::copy_file(home + "/replays/" + kept[0], home + "/replays/extended-2000-01-01-120000-7.rec");
  Outcome second =
      game(home, {}, std::string(TITLE_READY) + "key enter\nwait 40\nkey f10\nwait 120\n" + LEAVE);
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(names_in(home + "/replays"),
            (std::vector<std::string>{"extended-2000-01-01-120000-7.rec", "notes.txt"}));
}

// A recording from someone else names the files it wrote: a playback keeps
// them in its own folder all the same.
TEST_F(RecordingScenario, APlaybackWritesNothingOutsideItsFolder) {
  ASSERT_EQ(game(dir() + "/made", {"--record", dir() + "/good.rec"},
                 std::string(TITLE_READY) + "key h\nwait 30\ndown lctrl\nkey l\n"
                                            "up lctrl\nwait 30\nquit\n",
                 {{"VTX", "1"}})
                .status,
            0);
  RecordingFile r;
  std::string why;
  ASSERT_TRUE(recfile_unpack(bytes_of(dir() + "/good.rec"), FIZZPOP_VERSION, &r, &why)) << why;
  for (Found& f : r.env)
    if (f.name == "_DEBUG") f.value = "5,../../climbed.log";
  r.machine["FIZZPOP_PRINTER"] = "../../printed.out";
  write_bytes(dir() + "/evil.rec", recfile_pack(r));

  fs::create_directories(dir() + "/a/b");
  Outcome out = game(dir() + "/a/b/home", {"--play", dir() + "/evil.rec", "--headless"});
  EXPECT_EQ(out.status, 0) << slurp(dir() + "/stderr");
  EXPECT_FALSE(fs::exists(dir() + "/a/climbed.log"));
  EXPECT_FALSE(fs::exists(dir() + "/a/printed.out"));
  EXPECT_TRUE(fs::exists(dir() + "/a/b/home/climbed.log"));
  EXPECT_TRUE(fs::exists(dir() + "/a/b/home/printed.out"));
}

#endif
