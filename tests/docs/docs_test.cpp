// SPDX-License-Identifier: GPL-3.0-or-later
// The documents hold to the program: every option, variable, key name,
// command and path they name exists, the manual page (made from the
// manual) has every option of --help, and the README's picture is what
// the game shows.  The documents are README.md, docs/*.md, the manual page
// the build makes and the game's help text.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/render.h"
#include "platform/machine.h"
#include "support/machine.h"
#include "support/program.h"

#ifdef FIZZPOP_EXE

namespace fs = std::filesystem;

namespace {

const std::string SRC = FIZZPOP_SOURCE_DIR;
const std::string BIN = FIZZPOP_BINARY_DIR;

std::vector<std::string> markdown_files() {
  std::vector<std::string> files = {SRC + "/README.md"};
  for (const auto& e : fs::directory_iterator(SRC + "/docs"))
    if (e.path().extension() == ".md") files.push_back(e.path().string());
  return files;
}

std::string man_page() { return slurp(BIN + "/man/fizzpop.6"); }

// The page's text as it reads: its font changes and the escapes that keep
// a name whole or a line from being a request gone, its minus signs
// hyphens again.
std::string man_text() {
  std::string page = man_page(), out;
  for (size_t i = 0; i < page.size(); i++) {
    if (page[i] != '\\' || i + 1 == page.size()) {
      out += page[i];
    } else if (page[i + 1] == '-') {
      out += '-';
      i++;
    } else if (page[i + 1] == '%' || page[i + 1] == '&') {
      i++;
    } else if (page[i + 1] == 'f' && i + 2 < page.size()) {
      i += 2;
    } else {
      out += page[i];
    }
  }
  return out;
}
std::string help_text() { return slurp(SRC + "/assets/readme.txt"); }

std::string relative(const std::string& path) { return fs::relative(path, SRC).string(); }

// What a Markdown file shows as code: the lines of its ```sh blocks (the
// commands) and its inline code spans, a span that runs over a line end
// joined with a space.
struct Code {
  std::vector<std::string> commands, spans;
};

Code code_of(const std::string& text) {
  Code c;
  std::string prose;
  bool fenced = false, shell = false;
  for (const std::string& line : lines_of(text)) {
    if (line.rfind("```", 0) == 0) {
      fenced = !fenced;
      shell = fenced && line == "```sh";
      continue;
    }
    if (fenced) {
      if (!shell) continue;
      // A comment ends the command ("  # the whole session ...").
      size_t hash = line.find(" #");
      c.commands.push_back(line.substr(0, hash));
      continue;
    }
    prose += line + "\n";
  }
  static const std::regex span("`([^`]+)`");
  for (std::sregex_iterator m(prose.begin(), prose.end(), span), end; m != end; ++m) {
    std::string s = (*m)[1];
    for (char& ch : s)
      if (ch == '\n') ch = ' ';
    c.spans.push_back(s);
  }
  return c;
}

std::vector<std::string> words_of(const std::string& s) {
  std::vector<std::string> words;
  std::istringstream in(s);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

std::set<std::string> matches(const std::string& text, const std::string& pattern, int group = 1) {
  std::set<std::string> out;
  std::regex re(pattern);
  for (std::sregex_iterator m(text.begin(), text.end(), re), end; m != end; ++m) out.insert((*m)[group]);
  return out;
}

const std::string OPTION = "--([a-z][a-z0-9_-]*)";

// The options the game's --help lists, which DocsTest's set-up asks it for.
std::set<std::string> help_names;
const std::set<std::string>& help_options() { return help_names; }

// Every file's text under a folder of the tree.
std::string texts_under(const std::string& folder) {
  std::string all;
  if (fs::is_regular_file(folder)) return slurp(folder);
  if (!fs::is_directory(folder)) return all;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) all += slurp(e.path().string());
  return all;
}

bool executable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

// The folders of the tree a document may name, and the build.
const char* const TREE[] = {"src/", "tests/", "tools/", "bench/", "fuzz/", "dist/", "docs/", "assets/", ".ci/"};

bool in_tree(const std::string& w) {
  for (const char* t : TREE)
    if (w.rfind(t, 0) == 0) return true;
  return false;
}
bool in_build(const std::string& w) { return w.rfind("build/", 0) == 0 || w.rfind("./build/", 0) == 0; }
// Inside the build: "build/X" as a path of this build (which need not be
// the one called build, and may leave the benchmarks out).
std::string in_this_build(const std::string& w) { return w.substr(w.find("build/") + 6); }
std::string build_path(const std::string& w) { return BIN + "/" + in_this_build(w); }

// The sources of a program the build makes, in the folder of the tree that
// its folder mirrors: those its add_executable names (with a list of
// sources in a variable, the folder's own files), a test program's build
// file, or a driver's NAME.cpp.
// None when the build makes no such program.
std::vector<std::string> program_sources(const std::string& w) {
  std::string rel = in_this_build(w);
  size_t slash = rel.rfind('/');
  std::string folder = SRC + "/" + (slash == std::string::npos ? "" : rel.substr(0, slash + 1));
  std::string name = rel.substr(slash == std::string::npos ? 0 : slash + 1);
  std::vector<std::string> out;
  std::smatch m;
  std::string cmake = slurp(folder + "CMakeLists.txt");
  if (std::regex_search(cmake, m, std::regex("add_executable\\(" + name + " ([^)]*)\\)"))) {
    for (const std::string& source : words_of(m[1])) {
      if (source.find("${") == std::string::npos) {
        out.push_back(folder + source);
        continue;
      }
      for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) out.push_back(e.path().string());
    }
    return out;
  }
  // A test program: GoogleTest's options only.
  if (std::regex_search(cmake, std::regex("fizzpop_test_program\\(" + name + "[ )]"))) return {folder + "CMakeLists.txt"};
  if (fs::is_directory(folder))
    for (const auto& e : fs::recursive_directory_iterator(folder))
      if (e.path().filename() == name + ".cpp") out.push_back(e.path().string());
  return out;
}

// A path of the tree, with * and placeholders (words in capitals) as
// wildcards; or of the build.  Made after the build, so not checked: the
// install's list of files, and the picture this test writes.
bool path_exists(std::string w) {
  while (!w.empty() && std::string(".,;:)").find(w.back()) != std::string::npos) w.pop_back();
  if (in_build(w)) {
    if (w.find("install_manifest.txt") != std::string::npos || w.find("build/docs/") != std::string::npos)
      return true;
    return fs::exists(build_path(w)) || !program_sources(w).empty();
  }
  std::string pattern;
  for (char c : w) {
    if (c == '*') pattern += "[^/]*";
    else if (std::string(".+()[]{}^$|\\?").find(c) != std::string::npos) pattern += std::string("\\") + c;
    else pattern += c;
  }
  pattern = std::regex_replace(pattern, std::regex("\\b[A-Z]{2,}\\b"), "[^/]+");
  if (pattern == w) return fs::exists(SRC + "/" + w);
  std::regex re(pattern + "/?");
  for (const auto& e : fs::recursive_directory_iterator(SRC + "/" + w.substr(0, w.find('/')))) {
    std::string r = relative(e.path().string());
    if (std::regex_match(r, re) || std::regex_match(r + "/", re)) return true;
  }
  return false;
}

// The programs that dependencies install, named as they are run; their
// options are their own business.
const std::set<std::string> OUTSIDE = {"cmake", "cpack", "ctest", "man", "apt", "node"};

// Checks one command line of a document; its faults go into *faults, and
// the sources of the programs of ours it runs (where their options are)
// into *programs.
void check_command(const std::string& line, const std::string& doc, std::vector<std::string>* faults,
                   std::string* programs) {
  auto fault = [&](const std::string& what) { faults->push_back(doc + ": `" + line + "`: " + what); };
  // "cd DIR && cmd": each part on its own.
  size_t amp = line.find("&&");
  if (amp != std::string::npos) {
    check_command(line.substr(0, amp), doc, faults, programs);
    check_command(line.substr(amp + 2), doc, faults, programs);
    return;
  }
  std::vector<std::string> w = words_of(line);
  size_t i = 0;
  while (i < w.size() && std::regex_match(w[i], std::regex("[A-Za-z_][A-Za-z0-9_]*=.*"))) i++;
  if (i < w.size() && w[i] == "nice") i += 3;  // nice -n N
  if (i < w.size() && w[i] == "sudo") i++;
  if (i >= w.size()) return;
  std::string prog = w[i];
  std::vector<std::string> args(w.begin() + long(i) + 1, w.end());

  // Every path it names is there.
  for (const std::string& a : args)
    if ((in_tree(a) || in_build(a)) && a.find('/') != std::string::npos && !path_exists(a))
      fault("no " + a);

  // Where its options must be found.
  std::vector<std::string> sources;
  bool game = false, test_libs = false;
  if (prog == "cd") {
    return;
  } else if (prog == "fizzpop" || prog == "build/fizzpop" || prog == "./build/fizzpop") {
    game = true;
  } else if (prog == "./play" || prog == "./runtests") {
    if (!executable(SRC + "/" + prog.substr(2))) return fault(prog + " is not a program of the tree");
    sources.push_back(SRC + "/" + prog.substr(2));
    game = prog == "./play";  // it passes its arguments on to the game
  } else if (prog == "sh") {
    if (args.empty() || !fs::is_regular_file(SRC + "/" + args[0])) return fault("no script to run");
    sources.push_back(SRC + "/" + args[0]);
  } else if (prog == "node") {
    // Node's own options, then the script, then the script's; the game
    // under Node takes the game's.
    size_t s = 0;
    while (s < args.size() && args[s].rfind("--", 0) == 0) s++;
    if (s == args.size()) return fault("no script for node");
    if (args[s] == "build-web/node/fizzpop.js") {
      game = true;
    } else {
      if (!path_exists(args[s])) return fault("no " + args[s]);
      sources.push_back(SRC + "/" + args[s]);
    }
    args.erase(args.begin(), args.begin() + long(s) + 1);
  } else if (in_build(prog)) {
    sources = program_sources(prog);
    if (sources.empty()) return fault(prog + " is not a program the build makes");
    test_libs = true;
  } else if (in_tree(prog)) {
    if (!executable(SRC + "/" + prog)) return fault(prog + " is not a program of the tree");
    sources.push_back(SRC + "/" + prog);
  } else if (OUTSIDE.count(prog)) {
    // A build target named is one of ours; a package file is this version's.
    for (size_t k = 0; k + 1 < args.size(); k++)
      if (args[k] == "--target" && texts_under(SRC + "/CMakeLists.txt").find(args[k + 1]) == std::string::npos &&
          texts_under(SRC + "/fuzz/CMakeLists.txt").find(args[k + 1]) == std::string::npos &&
          texts_under(SRC + "/src/platform/host/web/web.cmake").find(args[k + 1]) == std::string::npos &&
          texts_under(SRC + "/tools/CMakeLists.txt").find(args[k + 1]) == std::string::npos)
        fault("no build target " + args[k + 1]);
    for (const std::string& a : args) {
      std::smatch m;
      if (std::regex_match(a, m, std::regex("\\./fizzpop_([0-9.]+)_[a-z0-9]+\\.deb")) && m[1] != FIZZPOP_VERSION)
        fault("the package of version " + std::string(FIZZPOP_VERSION) + " is named otherwise");
    }
    return;
  } else {
    return fault("a program that is neither ours nor one the dependencies install");
  }

  std::string text;
  for (const std::string& s : sources) text += texts_under(s);
  *programs += text;
  for (const std::string& a : args) {
    std::smatch m;
    if (!std::regex_search(a, m, std::regex("^" + OPTION))) continue;
    std::string o = m[1];
    if (test_libs && (o.rfind("gtest_", 0) == 0 || o.rfind("benchmark_", 0) == 0)) continue;
    if (text.find("--" + o) != std::string::npos) continue;
    if (game && help_options().count(o)) continue;
    fault("--" + o + " is no option of " + prog);
  }
}

// The commands a document shows: the lines of its shell blocks, and the
// code spans that start with a program (after any VAR=value) and are more
// than a path alone; the spans that are paths alone go into *paths.
std::vector<std::string> commands_in(const Code& c, std::vector<std::string>* paths = nullptr) {
  std::vector<std::string> out = c.commands;
  for (const std::string& s : c.spans) {
    std::vector<std::string> w = words_of(s);
    size_t i = 0;
    while (i < w.size() && std::regex_match(w[i], std::regex("[A-Za-z_][A-Za-z0-9_]*=.*"))) i++;
    if (i == w.size()) continue;
    const std::string& first = w[i];
    bool ours = in_build(first) || in_tree(first);
    if (first == "./play" || first == "./runtests" || first == "fizzpop" || first == "sh" || first == "node" ||
        first == "sudo" || OUTSIDE.count(first) || (ours && w.size() > i + 1))
      out.push_back(s);
    else if (ours && paths)
      paths->push_back(first);
  }
  return out;
}

class DocsTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    if (help_names.empty()) {
      Outcome r = run_program(
          {.exe = FIZZPOP_EXE, .args = {"--help"}, .folder = dir() + "/help", .output = dir() + "/help.txt"});
      ASSERT_EQ(r.status, 0) << r.out;
      for (const std::string& line : lines_of(slurp(dir() + "/help.txt")))
        if (line.rfind("  --", 0) == 0) help_names.insert(line.substr(4, line.find(' ', 4) - 4));
    }
    ASSERT_TRUE(help_options().count("scale")) << "--help lists its options as \"  --NAME ...\" lines";
    ASSERT_FALSE(man_page().empty()) << "the build makes " << BIN << "/man/fizzpop.6";
  }
};

}  // namespace

TEST_F(DocsTest, EveryOptionOfHelpIsInTheManualAndTheManPageAndNoOtherIsNamed) {
  std::set<std::string> manual, page = matches(man_text(), OPTION);
  for (const std::string& s : code_of(slurp(SRC + "/docs/manual.md")).spans)
    for (const std::string& o : matches(s, OPTION)) manual.insert(o);
  for (const std::string& o : help_options()) {
    EXPECT_TRUE(manual.count(o)) << "--" << o << " of --help is not in docs/manual.md";
    EXPECT_TRUE(page.count(o)) << "--" << o << " of --help is not in the manual page";
  }
  // The game's options that the documents name: bare ones in code (unless
  // they are options of another program of ours that the document runs),
  // the page's and the help text's.
  std::map<std::string, std::string> named;
  for (const std::string& f : markdown_files()) {
    Code code = code_of(slurp(f));
    std::vector<std::string> faults;  // the commands' own test reports them
    std::string programs;
    for (const std::string& line : commands_in(code)) check_command(line, relative(f), &faults, &programs);
    for (const std::string& s : code.spans)
      if (s.rfind("--", 0) == 0)
        for (const std::string& o : matches(s, OPTION))
          if (programs.find("--" + o) == std::string::npos || help_options().count(o)) named[o] = relative(f);
  }
  for (const std::string& o : page) named[o] = "the manual page";
  for (const std::string& o : matches(help_text(), OPTION)) named[o] = "assets/readme.txt";
  for (const auto& [o, where] : named) EXPECT_TRUE(help_options().count(o)) << where << " names --" << o;
}

TEST_F(DocsTest, EveryVariableNamedIsASettingAndEverySettingIsDocumented) {
  // The settings of the table, and the build's own settings.
  std::set<std::string> settings = matches(slurp(SRC + "/src/platform/frontend/settings.cpp"),
                                           "\\{\"([A-Z][A-Z0-9_]*)\", ");
  ASSERT_TRUE(settings.count("FIZZPOP_SCALE"));
  std::string cmake = slurp(SRC + "/CMakeLists.txt");
  std::set<std::string> build = matches(cmake, "option\\((FIZZPOP_[A-Z0-9_]+)");
  for (const std::string& v : matches(cmake, "set\\((FIZZPOP_[A-Z0-9_]+) [^)]*CACHE")) build.insert(v);
  ASSERT_TRUE(build.count("FIZZPOP_MAINTAINER"));

  std::map<std::string, std::string> docs = {{"the manual page", man_page()},
                                             {"assets/readme.txt", help_text()}};
  for (const std::string& f : markdown_files()) docs[relative(f)] = slurp(f);
  for (const auto& [name, text] : docs)
    for (const std::string& v : matches(text, "(^|[^@A-Z_])(FIZZPOP_[A-Z0-9_]*[A-Z0-9])", 2))
      EXPECT_TRUE(settings.count(v) || build.count(v)) << name << " names " << v << ", no setting of the game or the build";

  // Every setting is in the manual (the options' ones) or the machine's.
  std::string documented = slurp(SRC + "/docs/manual.md") + slurp(SRC + "/docs/machine.md");
  for (const std::string& s : settings)
    EXPECT_NE(documented.find("`" + s), std::string::npos) << s << " is in neither docs/manual.md nor docs/machine.md";

  // The game's own variables, of the manual's table, are ones it reads.
  std::string sources = texts_under(SRC + "/src");
  std::string manual = slurp(SRC + "/docs/manual.md");
  size_t table = manual.find("<!-- man ENVIRONMENT -->");
  ASSERT_NE(table, std::string::npos);
  std::string rows = manual.substr(table, manual.find("\n\n", table) - table);
  std::set<std::string> game = matches(rows, "\n\\| ([^|]*) \\|");
  std::set<std::string> variables;
  for (const std::string& cell : game)
    for (const std::string& v : matches(cell, "`([A-Z_][A-Z0-9_]*)`")) variables.insert(v);
  ASSERT_TRUE(variables.count("BLASTER")) << "the table's first cells name variables in code";
  for (const std::string& v : variables)
    EXPECT_NE(sources.find("\"" + v + "\""), std::string::npos) << "the game reads no " << v;
}

TEST_F(DocsTest, TheScriptsKeyNamesAreTheMachinesAndTheOtherWayRound) {
  std::string doc = slurp(SRC + "/docs/machine.md");
  size_t from = doc.find("Key names:");
  ASSERT_NE(from, std::string::npos);
  std::string list = doc.substr(from, doc.find("`rbracket`", from) + 11 - from);
  std::set<std::string> named;
  std::regex item("`([^`]+)`(\\.\\.`([^`]+)`)?");
  for (std::sregex_iterator m(list.begin(), list.end(), item), end; m != end; ++m) {
    std::string a = (*m)[1], b = (*m)[3];
    if (b.empty()) {
      named.insert(a);
    } else if (a.size() == 1 && b.size() == 1) {
      for (char c = a[0]; c <= b[0]; c++) named.insert(std::string(1, c));
    } else {  // f1..f12
      for (int n = std::stoi(a.substr(1)); n <= std::stoi(b.substr(1)); n++) named.insert(a.substr(0, 1) + std::to_string(n));
    }
  }
  ASSERT_TRUE(named.count("f12") && named.count("z") && named.count("rbracket")) << "the list is read whole";
  for (const std::string& k : named) {
    uint8_t scan;
    bool ext;
    EXPECT_TRUE(machine_key_by_name(k, &scan, &ext)) << "docs/machine.md names the key " << k;
  }
  for (const std::string& k : matches(slurp(SRC + "/src/platform/machine.cpp"), "\\{\"([a-z0-9]+)\", 0x"))
    EXPECT_TRUE(named.count(k)) << "the machine's key " << k << " is not in docs/machine.md";
}

TEST_F(DocsTest, EveryCommandAndPathShownIsThere) {
  std::vector<std::string> faults;
  std::set<std::string> shown;
  for (const std::string& f : markdown_files()) {
    std::string doc = relative(f), programs;
    std::vector<std::string> paths;
    for (const std::string& line : commands_in(code_of(slurp(f)), &paths)) {
      check_command(line, doc, &faults, &programs);
      shown.insert(line);
    }
    for (const std::string& p : paths)
      if (!path_exists(p)) faults.push_back(doc + ": no " + p);
  }
  ASSERT_TRUE(shown.count("./runtests")) << "the README's commands are read";
  for (const std::string& f : faults) ADD_FAILURE() << f;
}

TEST_F(DocsTest, EachDocumentSaysWhomItIsForInItsFirstLine) {
  for (const std::string& f : markdown_files()) {
    if (relative(f) == "README.md") continue;
    std::string first = lines_of(slurp(f))[0];
    EXPECT_EQ(first.rfind("# For ", 0), 0u) << relative(f) << " begins with: " << first;
  }
}

// The README's picture: the script played, the shot scaled to 4:3 as the
// window shows it at scale 2, written into the build and compared with the
// committed copy by its pixels (PNG's packing may differ from libpng to
// libpng; the picture may not).
TEST_F(DocsTest, TheReadmesScreenshotIsWhatTheGameShows) {
  copy_game_data(dir() + "/game");
  Outcome r = run_program({.exe = FIZZPOP_EXE,
                           .folder = dir() + "/game",
                           .script = slurp(SRC + "/docs/screenshot.script"),
                           .script_file = dir() + "/screenshot.script",
                           .vars = {{"FIZZPOP_EPOCH", "946728000"}, {"TZ", "UTC"}},
                           .output = dir() + "/stdout"});
  ASSERT_EQ(r.status, 0) << r.out;
  Shot shot = read_shot(dir() + "/game/screenshot.png");
  ASSERT_EQ(shot.w, 320);
  ASSERT_EQ(shot.h, 200);
  std::vector<uint32_t> palette;
  std::vector<uint8_t> pixels;
  for (uint32_t px : shot.px) {
    size_t k = 0;
    while (k < palette.size() && palette[k] != px) k++;
    if (k == palette.size()) palette.push_back(px);
    ASSERT_LE(palette.size(), 256u);
    pixels.push_back(uint8_t(k));
  }
  const int W = 640, H = 480;
  ScaleMap map;
  scale_map(&map, 320, 200, W, H);
  std::vector<uint32_t> same(256);
  for (uint32_t i = 0; i < 256; i++) same[i] = i;
  std::vector<uint8_t> big(size_t(W) * H);
  scale_rect(map, pixels.data(), same.data(), 1, big.data(), W, PixelRect{0, 0, 320, 200});
  fs::create_directories(BIN + "/docs");
  std::string made = BIN + "/docs/screenshot.png";
  ASSERT_TRUE(png_write_indexed(made, big.data(), W, H, palette.data(), int(palette.size())));

  Shot committed = read_shot(SRC + "/docs/screenshot.png"), now = read_shot(made);
  EXPECT_TRUE(committed.w == now.w && committed.h == now.h && committed.px == now.px)
      << "docs/screenshot.png is not what the game shows now: look at " << made
      << " and, when it is right, copy it over docs/screenshot.png";
}

#endif  // FIZZPOP_EXE
